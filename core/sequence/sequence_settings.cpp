#include "sequence/sequence_settings.h"

#include <system_error>

#include "calibration/calibration_file.h"
#include "units/value_text.h"

namespace marvane {

Calibration DefaultSequenceSettings() {
  Calibration settings = NewCalibration();
  settings.model = CalibrationModel::Extended;
  settings.analysis.heights = HeightRule::Baseline;
  settings.analysis.calculatedHeight = false;
  settings.analysis.thresholdMv = kSequenceThresholdMv;
  return settings;
}

std::filesystem::path SequenceSettingsFile(const std::filesystem::path& sequenceFile) {
  std::filesystem::path file = sequenceFile;
  return file.replace_extension(kCalibrationExtension);
}

SequenceSettingsLoad LoadSequenceSettings(const std::filesystem::path& file) {
  SequenceSettingsLoad out;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) {
    out.ok = true;
    out.settings = DefaultSequenceSettings();
    return out;
  }
  out.found = true;
  CalibrationLoad load = LoadCalibration(file);
  if (!load) {
    out.error = load.error;
    return out;
  }
  if (!load.calibration.entries.empty()) {
    out.error = file.string() + " holds entries: a sequence's calibration settings are a calibration file whose " +
                "entries are empty";
    return out;
  }
  out.ok = true;
  out.settings = std::move(load.calibration);
  return out;
}

SequenceSettingsLoad SettingsToMeasure(const std::filesystem::path& settingsFile, const std::filesystem::path& folder,
                                       bool goingOn) {
  if (goingOn) {
    SequenceSettingsLoad started = LoadSequenceSettings(folder / kSequenceSettingsCopyName);
    if (!started || started.found) return started;
  }
  return LoadSequenceSettings(settingsFile);
}

std::string SequenceSettingsText(const Calibration& s) {
  const auto number = [](double v) { return ShortestNumberText(v); };
  std::string text =
      s.concentrationUnit + ", " + (s.model == CalibrationModel::Extended ? "extended" : "line") + ", " +
      (s.analysis.calculatedHeight ? "calculated" : "maximum") + " above " +
      (s.analysis.heights == HeightRule::Zero ? "zero" : std::string("the ") + HeightRuleName(s.analysis.heights));
  text += s.analysis.thresholdMv > 0 ? ", threshold " + number(s.analysis.thresholdMv) + " mV"
                                     : ", cut-off " + number(s.analysis.cutOffLevel) + " %";
  text += ", width " + number(s.analysis.peakWidth) + " s";
  text += ", " + number(s.temperature) + " degC, charge " + (s.charge > 0 ? "+" : "") + std::to_string(s.charge);
  text += std::string(", drift ") + (s.drift == DriftCorrection::Checks ? "checks" : "none");
  text += ", check " + number(s.checkLimitPercent) + " %, carry-over " + number(s.carryOverLimitPercent) +
          " %, slope " + number(s.slopeLowPercent) + " to " + number(s.slopeHighPercent) + " %";
  if (s.baselineHeight != 0) text += ", baseline " + number(s.baselineHeight) + " mV";
  return text;
}

FileResult SaveSequenceSettings(const std::filesystem::path& file, const Calibration& settings) {
  return SaveCalibration(file, CalibrationSettingsOf(settings));
}

}  // namespace marvane
