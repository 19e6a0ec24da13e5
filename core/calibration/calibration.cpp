#include "calibration/calibration.h"

#include <cmath>
#include <filesystem>

#include "common/real48.h"

namespace marvane {

bool TemperatureValid(double celsius) { return celsius >= -50 && celsius <= 150; }
bool ChargeValid(double z) { return z != 0 && z >= -4 && z <= 4 && z == std::floor(z); }
bool ThresholdValid(double mv) { return mv > 0 && mv < 10000; }
bool LimitPercentValid(double percent) { return percent > 0 && percent < 100; }
bool SlopeLimitsValid(double low, double high) { return low > 0 && low < high && std::isfinite(high); }

std::optional<double> AnalysisValue(double value) {
  const std::optional<Real48> held = Real48::FromDouble(value);
  if (!held || !(held->ToDouble() > 0)) return std::nullopt;
  return held->ToDouble();
}

Calibration CalibrationSettingsOf(const Calibration& calibration) {
  Calibration settings = calibration;
  settings.entries.clear();
  return settings;
}

void ApplyCalibrationSettings(const Calibration& settings, Calibration& calibration) {
  std::vector<CalibrationEntry> entries = std::move(calibration.entries);
  calibration = settings;
  calibration.entries = std::move(entries);
}

std::string EntryLabel(std::size_t index, const CalibrationEntry& entry) {
  std::string label = "Entry " + std::to_string(index + 1);
  if (entry.filePath.empty()) return label;
  std::string name = std::filesystem::path(entry.filePath).filename().string();
  // A path ending in a separator, such as "runs/", has no filename part, so the whole path is
  // shown.
  if (name.empty()) name = entry.filePath;
  return label + " (" + name + ")";
}

Calibration NewCalibration() {
  Calibration c;
  // A plain Calibration starts with HeightRule::Zero.
  c.analysis.heights = HeightRule::Baseline;
  return c;
}

const char* HeightRuleName(HeightRule rule) {
  switch (rule) {
    case HeightRule::Zero:
      return "zero";
    case HeightRule::Baseline:
      return "baseline";
    case HeightRule::Activity:
      return "activity";
  }
  return "zero";
}

std::optional<HeightRule> HeightRuleOf(std::string_view name) {
  for (HeightRule rule : {HeightRule::Zero, HeightRule::Baseline, HeightRule::Activity}) {
    if (name == HeightRuleName(rule)) return rule;
  }
  return std::nullopt;
}

const char* RoleName(CalibrationRole role) {
  switch (role) {
    case CalibrationRole::Standard:
      return "standard";
    case CalibrationRole::Sample:
      return "sample";
    case CalibrationRole::Check:
      return "check";
    case CalibrationRole::Blank:
      return "blank";
  }
  return "standard";
}

std::optional<CalibrationRole> RoleOf(std::string_view name) {
  // A new role must join this list as well as RoleName's switch, or its name would not be
  // recognised.
  for (CalibrationRole role :
       {CalibrationRole::Standard, CalibrationRole::Sample, CalibrationRole::Check, CalibrationRole::Blank}) {
    if (name == RoleName(role)) return role;
  }
  return std::nullopt;
}

}  // namespace marvane
