#pragma once
// The calibration file: a small INI-like text (docs/CALIBRATION.md describes it), written
// through WriteFileAtomically. The loader refuses anything it does not fully understand
// with a message that names the line, and then changes nothing.

#include <filesystem>
#include <string>
#include <string_view>

#include "calibration/calibration.h"
#include "common/atomic_file.h"

namespace marvane {

inline constexpr int kCalibrationFormatVersion = 1;
inline constexpr int kMaxPeakNumber = 1000000;

// The text of the file. Numbers are written in their shortest exact form, so a load
// gives back every value bit for bit. Expects a calibration CheckCalibrationForSave passes.
std::string EncodeCalibration(const Calibration& calibration);

// Why the calibration cannot be written so that it loads again (a value that is not a
// finite number, a peak number out of range, peak numbers that do not match the heights);
// empty when it can.
std::string CheckCalibrationForSave(const Calibration& calibration);

// Parses the file's text into out; on failure out is left as it was and error says
// which line is wrong and why.
bool DecodeCalibration(std::string_view text, Calibration& out, std::string& error);

FileResult SaveCalibration(const std::filesystem::path& path, const Calibration& calibration);

struct CalibrationLoad {
  bool ok = false;
  std::string error;  // names the file and what is wrong
  Calibration calibration;
  explicit operator bool() const { return ok; }
};

CalibrationLoad LoadCalibration(const std::filesystem::path& path);

}  // namespace marvane
