#pragma once
// The results of a sequence as an AnIML document (ASTM E1947, core schema 0.90), for a
// LIMS to import: the samples (one per row, with role, tray position, injections and the
// known concentration), one experiment step per run with its time, the method's
// parameters and the series of time and potential (base64 Float64 values, little-endian:
// every point exactly as recorded), a last step with the calibration and the results
// table that references every run it used, and the sequence's audit trail. Signatures are
// added later, to the document as written (signing/). docs/SEQUENCES.md names every
// element and how a LIMS maps it.
//
// The document is written as it is made: a run is read, written and let go before the
// next, so that the memory a sequence's results take does not grow with its rows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_entry.h"
#include "common/atomic_file.h"
#include "data/data_file.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"

namespace marvane {

// An entry of the sequence's audit trail, with the row (from 0) it concerns, if any: a
// value that changed there is a Diff of that row's Sample.
struct SequenceAuditEntry {
  AuditEntry entry;
  std::optional<std::size_t> row;
  friend bool operator==(const SequenceAuditEntry&, const SequenceAuditEntry&) = default;
};

// What the document holds beside the sequence, its runs and its results.
struct AnimlContext {
  // When the results were made (seconds since 1970-01-01 UTC): the calibration step's time.
  std::int64_t createdAt = 0;
  // The sequence's audit trail, in its order (the AuditTrailEntrySet; empty for none).
  std::vector<SequenceAuditEntry> auditTrail;
};

// A run as the document takes it.
struct AnimlRun {
  LoadedData data;
  // When its data file was written (seconds since 1970-01-01 UTC): the step's time where
  // the start its method was stamped with cannot be read.
  std::optional<std::int64_t> savedAt;
};

// The run of row index (from 0), or nothing for a row without a usable data file (it
// has its sample but no experiment step). Asked once a row, in the rows' order.
using AnimlRunSource = std::function<std::optional<AnimlRun>(std::size_t row)>;
// Where the document goes, piece by piece.
using AnimlSink = std::function<void(std::string_view text)>;

// Writes the document to sink as it is made, holding one run at a time.
void WriteResultsAnIML(const Sequence& sequence, const AnimlRunSource& runs, const SequenceResults& results,
                       const AnimlContext& context, const AnimlSink& sink);

// The whole document in memory; runs holds the data of each row in the sequence's order
// (nothing for a row without a data file).
std::string EncodeResultsAnIML(const Sequence& sequence, const std::vector<std::optional<LoadedData>>& runs,
                               const SequenceResults& results, const AnimlContext& context = {});

// When the results of the sequence measured into folder were made, for AnimlContext: the
// time its newest row data file was written (its last run's end), so that results
// written again from the same runs (after a kill, or a --resume) are the same bytes;
// nullopt when no row has a data file.
std::optional<std::int64_t> ResultsTimeOfRows(const Sequence& sequence, const std::filesystem::path& folder);

// results.animl of the sequence measured into folder, written to file through the atomic
// writer as it is made: each row's data file (RowFileName) is read when the document
// reaches its step.
FileResult SaveResultsAnIML(const std::filesystem::path& file, const Sequence& sequence,
                            const std::filesystem::path& folder, const SequenceResults& results,
                            const AnimlContext& context);

}  // namespace marvane
