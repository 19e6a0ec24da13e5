#pragma once
// A calibration file's results as an AnIML document (ASTM E1947, core schema 0.90), a record
// that can be signed and verified as a sequence's results are (signing/): one sample an
// entry (its role, known concentration, data file with its SHA-256 and the peaks used), one
// experiment step a run with its method and every point, and a step "Calibration" over the
// runs it used (ExperimentDataReference) that holds the calibration's settings, the fit,
// the quality tests (the slope against Nernst's, the lack of fit, the blanks' limit of
// detection, the checks' recoveries, carry-over, the warnings) and each entry's result.
// The document is written as it is made, one run at a time. docs/CALIBRATION.md.

#include <cstdint>
#include <filesystem>
#include <string>

#include "calibration/calibration.h"
#include "common/atomic_file.h"
#include "sequence/animl.h"

namespace marvane {

// What the document says of the calibration file beside its contents.
struct CalibrationAnimlContext {
  std::string file;         // the calibration file, as its step's source
  std::string sha256;       // of the calibration file; empty where it was not read
  std::string folder;       // where its data files are named from
  std::int64_t madeAt = 0;  // the calibration's step time: when the file was written
};

// Writes the document of calibration (its heights taken) and its fit to sink; runs gives
// each entry's run (by entry index), or nothing for an entry whose data file cannot be
// read (it keeps its sample but has no step). dataSha256 gives each entry's data file digest.
void WriteCalibrationAnIML(const Calibration& calibration, const CalibrationResult& fit, const AnimlRunSource& runs,
                           const std::function<std::string(std::size_t entry)>& dataSha256,
                           const CalibrationAnimlContext& context, const AnimlSink& sink);

// The document of the calibration file calibrationFile (calibration is what it loads to,
// with its heights taken; fit its fit), written to out through the atomic writer as it is
// made, each entry's data file read when the document reaches its step. A signed document
// at out is never written over (records/record_versions.h): refused, with words.
FileResult SaveCalibrationAnIML(const std::filesystem::path& out, const std::filesystem::path& calibrationFile,
                                const Calibration& calibration, const CalibrationResult& fit);

}  // namespace marvane
