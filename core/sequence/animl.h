#pragma once
// The results of a sequence as an AnIML document (ASTM E1947, core schema 0.90), for a
// LIMS to import: the samples (one per row, with role, tray position, injections and the
// known concentration), one experiment step per run with the method's parameters and the
// series of time and potential, and a last step with the calibration and the results
// table, and the sequence's audit trail. docs/SEQUENCES.md names every element and how a
// LIMS maps it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audit/audit_entry.h"
#include "data/data_file.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"

namespace marvane {

inline constexpr const char* kAnimlNamespace = "urn:org:astm:animl:schema:core:draft:0.90";

// An entry of the sequence's audit trail, with the row (from 0) it concerns, if any: a
// value that changed there is a Diff of that row's Sample.
struct SequenceAuditEntry {
  AuditEntry entry;
  std::optional<std::size_t> row;
};

// runs holds the data of each row in the sequence's order (nothing for a row without a
// data file; such a row has its sample but no experiment step); audit the entries of the
// AuditTrailEntrySet, in their order (none: no set).
std::string EncodeResultsAnIML(const Sequence& sequence, const std::vector<std::optional<LoadedData>>& runs,
                               const SequenceResults& results, std::span<const SequenceAuditEntry> audit = {});

}  // namespace marvane
