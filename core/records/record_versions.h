#pragma once
// Signed records stay signed. A sequence's folder holds its results document,
// results.animl, which is the current version of its results; when results are written
// into the folder again (a row measured again, other settings) while results.animl is
// signed, the signed document is first moved aside, under the name of its version
// (results.v1.animl, results.v2.animl, ...), and never replaced, so that no signature is
// broken by a new calculation. The new results are the next version. docs/RECORDS.md.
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

// "results.v3.animl": the name a signed version of the results is kept under.
std::string KeptResultsDocumentName(int version);
// The version of a kept results document's name ("results.v3.animl" is 3); nothing for
// any other name (results.animl, results.v0.animl, results.v03.animl).
std::optional<int> KeptResultsVersion(std::string_view fileName);

// Whether the AnIML text carries a signature: an element Signature after the start of its
// SignatureSet. The program's documents are read as it writes them (no comments, no
// CDATA), so the markup stands for itself; the signatures are not checked here.
bool AnimlTextSigned(std::string_view text);
// The same for a file, read a piece at a time (a sequence's document may be larger than
// the memory it is worth); nothing when it cannot be read, with why in error.
std::optional<bool> AnimlFileSigned(const std::filesystem::path& file, std::string& error);

// The version of the results that folder holds, or will hold when they are written: one
// above the highest version kept there (results.vN.animl), else 1.
int ResultsVersionOf(const std::filesystem::path& folder);

struct KeptResults {
  FileResult result;                // failed: nothing was moved, and no results may be written
  std::optional<std::string> kept;  // the signed document as it is kept now, when one was moved
  int keptVersion = 0;              // its version
  int version = 1;                  // the version of the results written next
  explicit operator bool() const { return result.ok; }
};

// What a writer of results into folder calls first. A signed results.animl is renamed to
// KeptResultsDocumentName(ResultsVersionOf(folder)), which it never replaces, and the
// folder is synced; an unsigned one, none, or what is no regular file (and so holds no
// signature) is left for the new results to replace. It fails, with nothing moved, when
// results.animl cannot be read or moved: the writer must then leave the results as they are.
KeptResults KeepSignedResults(const std::filesystem::path& folder);

// The record a signed document belongs to: the sequence's folder for results.animl and
// results.vN.animl (absolute, as given), the document itself for any other.
std::string RecordOfDocument(const std::filesystem::path& document);
// The version of the results the document holds: N for results.vN.animl, the folder's
// ResultsVersionOf for results.animl, 1 for any other document.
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
