#include "sequence/sequence_settings.h"

#include <system_error>

#include "calibration/calibration_file.h"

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

FileResult SaveSequenceSettings(const std::filesystem::path& file, const Calibration& settings) {
  return SaveCalibration(file, CalibrationSettingsOf(settings));
}

}  // namespace marvane
