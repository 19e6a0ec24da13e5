#pragma once
// The record of a finished sequence, made from its folder: the copy of the sequence
// (sequence.csv), the results a LIMS takes (results.csv), the runs NN-NAME.wvd with their
// SHA-256, the method's name and period from the runs, and the calibration (calibration.cal)
// fitted again from its runs; with what the folder cannot know (the instrument, the
// operator, the start and end times). The sequence runner makes it when a sequence
// completes, and marvane-tool store import for folders written before the store.

#include <filesystem>
#include <string>

#include "results/results_record.h"

namespace marvane {

template <typename Record>
struct RecordBuild {
  bool ok = false;
  std::string error;  // names the folder or file and what is wrong
  Record record;
  explicit operator bool() const { return ok; }
};

// The record of the sequence measured into folder. Refuses, naming the file, a folder
// without results.csv or with one that does not read, or a row whose data file is
// missing or damaged. Without sequence.csv the rows' known concentrations come from
// calibration.cal's entries. The key is the digest of the sequence and its runs' digests,
// so that the same folder gives the same key wherever and however often it is made.
RecordBuild<SequenceRecord> BuildSequenceRecord(const std::filesystem::path& folder, const RecordContext& context);

// The record of a calibration file saved from the calibration window: its fit, with the
// heights taken afresh from its runs, at context's end time.
RecordBuild<CalibrationFileRecord> BuildCalibrationRecord(const std::filesystem::path& file,
                                                          const RecordContext& context);

// The calibration of a calibration file as the store keeps it (time left for the caller).
RecordBuild<CalibrationRecord> CalibrationRecordOf(const std::filesystem::path& file);

// This computer as an instrument, with the driver's file and what its modules said.
InstrumentInfo ThisInstrument(const std::string& driverFile = {}, const std::string& moduleInfo = {});
// The account this program runs under, with the full name from the password database.
OperatorInfo ThisOperator();

// The times of a folder written before the store: the start is the first run's file time
// less its run's length, the end results.csv's file time, each with this machine's offset.
RecordContext ContextOfFolder(const std::filesystem::path& folder, const InstrumentInfo& instrument,
                              const OperatorInfo& person);

}  // namespace marvane
