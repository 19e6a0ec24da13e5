#include "calibration/calibration.h"

#include <filesystem>

namespace marvane {

std::string EntryLabel(std::size_t index, const CalibrationEntry& entry) {
  std::string label = "Entry " + std::to_string(index + 1);
  if (entry.filePath.empty()) return label;
  std::string name = std::filesystem::path(entry.filePath).filename().string();
  if (name.empty()) name = entry.filePath;
  return label + " (" + name + ")";
}

Calibration NewCalibration() {
  Calibration c;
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
  for (CalibrationRole role :
       {CalibrationRole::Standard, CalibrationRole::Sample, CalibrationRole::Check, CalibrationRole::Blank}) {
    if (name == RoleName(role)) return role;
  }
  return std::nullopt;
}

}  // namespace marvane
