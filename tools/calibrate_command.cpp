#include "calibrate_command.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "sequence/calibration_animl.h"
#include "tool_support.h"

namespace {

constexpr int kExitFailed = marvane::tool::kExitFile;  // a file, or the fit, failed
using marvane::tool::kExitUsage;

constexpr const char* kCalibrateUsage =
    "Usage: marvane-tool calibrate CALFILE [--model line|extended] [--precision N] [--animl OUT]\n"
    "\n"
    "Fits the calibration file CALFILE: the peak heights of its standards and samples are\n"
    "taken from their data files with the peak analysis the file records (by default a\n"
    "width of 10 s, a cut-off of 10 % and the maximum), and the standards are fitted with\n"
    "the file's model or the one given:\n"
    "  line      the Nernstian line h = a + S*log10(c)\n"
    "  extended  h = S*log10(1 + c/K)\n"
    "Writes one line each, fields separated by one tab: slope (mV per decade), intercept\n"
    "(mV), r2, lod (in the calibration's unit), with the extended model also K; then for\n"
    "each sample: sample, its name, the concentration, the standard deviation, the\n"
    "relative standard deviation in percent and the 95 % interval's low and high ends.\n"
    "Then: heights and the rule (zero, baseline or activity); slope_percent, the slope in\n"
    "percent of Nernst's at the file's temperature and charge, and pass or fail; with\n"
    "replicate peaks lack_of_fit, F, its two degrees of freedom, p, the size (the largest\n"
    "deviation of a standard's mean read back through the curve, in percent) and pass or\n"
    "not_linear; with blanks lod_blank and\n"
    "the concentration; for each check: check, its name, the concentration found, the\n"
    "recovery in percent and pass or fail; for each entry measured after one at a higher\n"
    "concentration: carryover, its name, the carry-over in percent of the step in\n"
    "concentration, the name of the entry before it and pass or fail; for each warning:\n"
    "warning and its text.\n"
    "Numbers have N significant digits (--precision, 1 to 17, default 6). A value that\n"
    "does not exist (the spread of one peak) is written as -.\n"
    "\n"
    "With --animl OUT the calibration's results are also written to OUT as an AnIML\n"
    "document (its entries with their data files' SHA-256, each run with every point, the\n"
    "settings, the fit, the quality tests and each entry's result), which marvane-tool\n"
    "sign signs and verify checks as a sequence's results.animl. A signed OUT is never\n"
    "written over.\n"
    "\n"
    "Exit status: 0 done, 1 the calibration or a data file is missing or damaged, it\n"
    "cannot be fitted, or OUT cannot be written, 2 wrong arguments (also an OUT that is\n"
    "CALFILE itself).\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool calibrate", message, kCalibrateUsage);
}

// Messages go to standard error, so output piped to another program holds results only. The status
// is returned so that a caller can fail in one statement.
int Failed(const std::string& message) {
  std::fprintf(stderr, "marvane-tool: %s\n", message.c_str());
  return kExitFailed;
}

}  // namespace

int RunCalibrateCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string calibrationFile;
  bool modelGiven = false;
  marvane::CalibrationModel model = marvane::CalibrationModel::Nernst;
  int precision = marvane::kDefaultResultPrecision;
  std::string animlFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      if (args.size() != 1) return UsageError("--help takes no other arguments");
      std::fputs(kCalibrateUsage, stdout);
      return 0;
    }
    if (arg == "--model") {
      if (i + 1 == args.size()) return UsageError("--model needs a value");
      const std::string& value = args[++i];
      if (value == "line") {
        model = marvane::CalibrationModel::Nernst;
      } else if (value == "extended") {
        model = marvane::CalibrationModel::Extended;
      } else {
        return UsageError("--model takes line or extended, not '" + value + "'");
      }
      modelGiven = true;
      continue;
    }
    if (arg == "--precision") {
      if (i + 1 == args.size()) return UsageError("--precision needs a value");
      const std::string& value = args[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), precision);
      if (ec != std::errc() || end != value.data() + value.size() || precision < 1 || precision > 17) {
        return UsageError("--precision takes a whole number from 1 to 17, not '" + value + "'");
      }
      continue;
    }
    if (arg == "--animl") {
      if (i + 1 == args.size() || args[i + 1].empty()) return UsageError("--animl needs a file");
      animlFile = args[++i];
      continue;
    }
    if (arg.starts_with("-") && arg != "-") return UsageError("unknown option '" + arg + "'");
    if (!calibrationFile.empty()) return UsageError("calibrate takes one CALFILE");
    calibrationFile = arg;
  }
  if (calibrationFile.empty()) return UsageError("calibrate takes one CALFILE");
  if (!animlFile.empty()) {
    std::error_code ec;
    if (std::filesystem::weakly_canonical(animlFile, ec) == std::filesystem::weakly_canonical(calibrationFile, ec))
      return UsageError("--animl would write over CALFILE itself");
  }

  marvane::CalibrationLoad load = marvane::LoadCalibration(calibrationFile);
  if (!load) return Failed(load.error);
  marvane::Calibration& calibration = load.calibration;
  if (modelGiven) calibration.model = model;
  std::string unread;
  for (const std::string& error : marvane::TakePeakHeights(calibration))
    if (!error.empty()) unread += (unread.empty() ? "" : "\nmarvane-tool: ") + error;
  if (!unread.empty()) return Failed(unread);

  const marvane::CalibrationResult result = marvane::FitCalibration(calibration);
  if (!result.ok) return Failed(result.error);
  if (!animlFile.empty())
    if (const marvane::FileResult written =
            marvane::SaveCalibrationAnIML(animlFile, calibrationFile, calibration, result);
        !written)
      return Failed(written.error);
  const std::string lines = marvane::CalibrationResultLines(result, precision);
  return marvane::tool::WriteStdout(lines) ? 0 : kExitFailed;
}
