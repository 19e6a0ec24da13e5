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

}  // namespace marvane
