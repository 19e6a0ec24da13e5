// Any bytes given to the calibration loader: it must refuse them with a reason and leave
// the calibration untouched, or read a calibration that saves and reads back the same,
// with its data file paths relative to the calibration's folder or as they stand.
// Whatever it read, the fit and the report must come through it, also once every entry
// has peak heights.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "calibration/json_text.h"

namespace {

void FitAndReport(marvane::Calibration calibration) {
  for (marvane::CalibrationModel model : {marvane::CalibrationModel::Nernst, marvane::CalibrationModel::Extended}) {
    calibration.model = model;
    const marvane::CalibrationResult result = marvane::FitCalibration(calibration);
    if (result.ok != result.error.empty()) std::abort();
    if (result.ok && result.standards.size() + result.samples.size() != calibration.entries.size()) std::abort();
    if (marvane::CalibrationReport(calibration, result).empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marvane::Calibration kBefore = [] {
    marvane::Calibration c;
    c.concentrationUnit = "before";
    c.entries.resize(1);
    return c;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::filesystem::path& folder : {std::filesystem::path(), std::filesystem::path("/base/cal")}) {
    marvane::Calibration calibration = kBefore;
    std::string error;
    if (!marvane::DecodeCalibration(text, folder, calibration, error)) {
      if (error.empty() || !(calibration == kBefore)) std::abort();
      continue;
    }
    if (!marvane::CheckCalibrationForSave(calibration).empty()) std::abort();
    const std::string saved = marvane::EncodeCalibration(calibration, folder);
    std::string jsonError;
    if (!marvane::ParseJsonText(saved, jsonError)) std::abort();
    marvane::Calibration reread;
    if (!marvane::DecodeCalibration(saved, folder, reread, error) || !(reread == calibration)) std::abort();
    FitAndReport(calibration);
    // Heights that follow the concentrations, with a bend and some scatter.
    int k = 0;
    for (marvane::CalibrationEntry& e : calibration.entries) {
      const double x = e.role == marvane::CalibrationRole::Standard ? std::log10(e.concentration) : -4.0;
      e.heights = {59.0 * x + 300.0 + (k % 3), 59.0 * x + 299.0};
      ++k;
    }
    FitAndReport(calibration);
  }
  return 0;
}
