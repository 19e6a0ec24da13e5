#pragma once
// The calibration file: JSON (docs/CALIBRATION.md describes it), written through
// WriteFileAtomically. Data files are named by their path relative to the calibration
// file's folder, so a folder of runs and their calibration can move as a whole. The
// peak heights are not stored: they are taken from the data files again.
//
//   {"version": 1, "unit": "mol/L", "model": "line", "entries": [
//     {"file": "std1.wvd", "role": "standard", "concentration": 1e-5, "peaks": "all"},
//     {"file": "s1.wvd", "role": "sample", "name": "S1", "peaks": [1, 2, 3]}]}
//
// The loader refuses anything it does not fully understand with a message that names
// the line and column or the entry, and then changes nothing. A key it does not know,
// or one that stands in the wrong object, is refused with its line and column (and where
// it belongs), so that a value never silently goes unused.

#include <filesystem>
#include <string>
#include <string_view>

#include "calibration/calibration.h"
#include "common/atomic_file.h"

namespace marvane {

inline constexpr int kCalibrationFormatVersion = 1;
inline constexpr int kMaxPeakNumber = 1000000;
inline constexpr const char* kCalibrationExtension = "cal";

// The text of the file. folder is where the file goes: each data file inside or below
// it, or beside it, is written relative to it (an empty folder writes the paths as they
// stand). Numbers are written in their shortest exact form. Expects a calibration that
// CheckCalibrationForSave passes.
std::string EncodeCalibration(const Calibration& calibration, const std::filesystem::path& folder = {});

// The path of a data file as the calibration file in folder names it: relative to the
// folder where that leads back to the same file, else as it stands.
std::string StoredDataPath(const std::string& filePath, const std::filesystem::path& folder);

// Why the calibration cannot be written so that it loads again, naming the entry (a
// standard without a concentration above 0, a peak number out of range or given twice,
// a text that is not UTF-8, an entry without a data file); empty when it can.
std::string CheckCalibrationForSave(const Calibration& calibration);

// Parses the file's text into out, with relative data file paths taken from folder; on
// failure out is left as it was and error says where and why. The heights of the
// entries are left empty.
bool DecodeCalibration(std::string_view text, const std::filesystem::path& folder, Calibration& out,
                       std::string& error);

FileResult SaveCalibration(const std::filesystem::path& path, const Calibration& calibration);

struct [[nodiscard]] CalibrationLoad {
  bool ok = false;
  std::string error;  // names the file and what is wrong
  Calibration calibration;
  explicit operator bool() const { return ok; }
};

CalibrationLoad LoadCalibration(const std::filesystem::path& path);

}  // namespace marvane
