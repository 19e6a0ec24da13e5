#pragma once
// Signed records stay signed. A sequence's folder holds its results document,
// results.animl, which is the current version of its results; when results are written
// into the folder again (a row measured again, other settings) while results.animl is
// signed, the signed document is first moved aside, under the name of its version
// (results.v1.animl, results.v2.animl, ...), and never replaced, so that no signature is
// broken by a new calculation. The new results are the next version. A calibration's
// document (river.animl beside river.cal) is kept the same way (river.v1.animl, ...)
// before the calibration window writes it again. docs/RECORDS.md.
//
// What a signing says it signed, for the audit trail and the results store: the record
// (the sequence's folder for its results documents, the document itself for any other),
// the version of its results, the signature's number and its meaning, in the one item
// text that SigningItem writes and ParseSigningItem reads.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "records/signature_rules.h"

namespace marvane {

// The current results of a sequence's folder.
inline constexpr const char* kResultsDocumentName = "results.animl";

// The name a signed version of a document is kept under, beside it: "results.animl" kept
// as version 3 is "results.v3.animl", "river.animl" as version 1 "river.v1.animl".
std::string KeptDocumentName(std::string_view documentName, int version);
// The version fileName keeps of documentName ("results.v3.animl" of "results.animl" is 3);
// nothing for any other name (results.animl, results.v0.animl, results.v03.animl).
std::optional<int> KeptDocumentVersion(std::string_view documentName, std::string_view fileName);
// The document a kept version belongs to, in its folder: river.animl for river.v2.animl;
// any other file (results.animl, river.animl, notes.txt) is its own.
std::filesystem::path CurrentDocumentOf(const std::filesystem::path& file);

// The same for a sequence's results: "results.v3.animl", and its version 3.
std::string KeptResultsDocumentName(int version);
std::optional<int> KeptResultsVersion(std::string_view fileName);

// Whether the AnIML text carries a signature: an element Signature after the start of its
// SignatureSet. The program's documents are read as it writes them (no comments, no
// CDATA), so the markup stands for itself; the signatures are not checked here.
bool AnimlTextSigned(std::string_view text);
// The same for a file, read a piece at a time (a sequence's document may be larger than
// the memory it is worth); nothing when it cannot be read, with why in error.
std::optional<bool> AnimlFileSigned(const std::filesystem::path& file, std::string& error);

// The version a document holds, or will hold when it is written: one above the highest
// version kept beside it (KeptDocumentName), else 1.
int DocumentVersionOf(const std::filesystem::path& document);
// The version of the results that folder holds, or will hold when they are written: one
// above the highest version kept there (results.vN.animl), else 1.
int ResultsVersionOf(const std::filesystem::path& folder);

// What KeepSignedDocument did.
struct KeptResults {
  FileResult result;                // failed: nothing was moved, and the document may not be written
  std::optional<std::string> kept;  // the signed document as it is kept now, when one was moved
  int keptVersion = 0;              // its version
  int version = 1;                  // the version of the document written next
  explicit operator bool() const { return result.ok; }
};

// What a writer of document calls first. A signed document is renamed to
// KeptDocumentName(its name, DocumentVersionOf(document)), which it never replaces, and the
// folder is synced; an unsigned one, none, or what is no regular file (and so holds no
// signature) is left for the new document to replace. It fails, with nothing moved, when
// the document cannot be read or moved: the writer must then leave it as it is.
KeptResults KeepSignedDocument(const std::filesystem::path& document);
// KeepSignedDocument of the folder's results.animl: what a writer of results into folder
// calls first; where it fails, no result file may be written.
KeptResults KeepSignedResults(const std::filesystem::path& folder);
// The audit item of a signed document kept: "signed results version 1, kept before results
// version 2 is written", what naming the document ("results", "calibration results").
std::string KeptVersionItem(std::string_view what, const KeptResults& kept);

// The record a signed document belongs to: the sequence's folder for results.animl and
// results.vN.animl (absolute, as given), the current document for any other
// (CurrentDocumentOf: river.animl for river.animl and river.v1.animl).
std::string RecordOfDocument(const std::filesystem::path& document);
// The version of the results the document holds: N for a kept version (results.vN.animl,
// river.vN.animl), DocumentVersionOf for the current document (1 where none is kept).
int VersionOfDocument(const std::filesystem::path& document);

// The item of a signing's audit entry: "signature 2 \"Reviewed by\" of results version 1".
std::string SigningItem(int number, SignatureMeaning meaning, int version);
struct SigningItemParts {
  int number = 0;
  SignatureMeaning meaning = SignatureMeaning::MeasuredBy;
  int version = 0;
  friend bool operator==(const SigningItemParts&, const SigningItemParts&) = default;
};
// The parts of exactly such an item; nothing for any other text.
std::optional<SigningItemParts> ParseSigningItem(std::string_view item);

}  // namespace marvane
