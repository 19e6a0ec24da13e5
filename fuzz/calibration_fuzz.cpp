// Any bytes given to the calibration loader: it must refuse them with a reason and leave
// the calibration untouched, or read a calibration that saves and reads back the same.
// Whatever it read, the fit and the report must come through it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marvane::Calibration kBefore = [] {
    marvane::Calibration c;
    c.concentrationUnit = "before";
    c.entries.resize(1);
    return c;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  marvane::Calibration calibration = kBefore;
  std::string error;
  if (!marvane::DecodeCalibration(text, calibration, error)) {
    if (error.empty() || !(calibration == kBefore)) std::abort();
    return 0;
  }
  if (!marvane::CheckCalibrationForSave(calibration).empty()) std::abort();
  marvane::Calibration again;
  if (!marvane::DecodeCalibration(marvane::EncodeCalibration(calibration), again, error) || !(again == calibration)) {
    std::abort();
  }
  for (marvane::CalibrationModel model : {marvane::CalibrationModel::Nernst, marvane::CalibrationModel::Extended}) {
    calibration.model = model;
    const marvane::CalibrationResult result = marvane::FitCalibration(calibration);
    if (result.ok != result.error.empty()) std::abort();
    if (result.ok && result.standards.size() + result.samples.size() != calibration.entries.size()) std::abort();
    if (marvane::CalibrationReport(calibration, result).empty()) std::abort();
  }
  return 0;
}
