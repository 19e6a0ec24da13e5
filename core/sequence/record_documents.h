#pragma once
// Which document is a record's: what a window lists the signatures of, signs with
// "Sign..." and prints the signatures of. One rule for every window that shows a record:
// the results window (a row's sequence), the calibration window (its calibration file)
// and the sequence window (its folder). docs/RECORDS.md.

#include <filesystem>

namespace marvane {

// The document of one version of a sequence's results in folder: results.animl for the
// folder's current version (ResultsVersionOf) and for 0 (not known), results.vN.animl for
// a version N kept there before the results were written again.
std::filesystem::path SequenceRecordDocument(const std::filesystem::path& folder, int version = 0);

// The record of a calibration file.
struct CalibrationRecordFile {
  std::filesystem::path document;  // the AnIML document that is signed
  // The calibration is a sequence's: its record is the sequence's results, which the
  // sequence writes; the calibration window never writes that document.
  bool ofSequence = false;
  friend bool operator==(const CalibrationRecordFile&, const CalibrationRecordFile&) = default;
};

// NAME.animl beside NAME.cal, which the calibration window writes with every Save; a
// sequence's calibration.cal (beside the sequence's copy sequence.csv in its folder) has
// the sequence's current results.animl as its record. Nothing for an empty path.
CalibrationRecordFile CalibrationRecordDocument(const std::filesystem::path& calibrationFile);

}  // namespace marvane
