#include "calibrate_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "tool_support.h"

namespace {

constexpr int kExitFailed = marvane::tool::kExitFile;  // a file, or the fit, failed
using marvane::tool::kExitUsage;

constexpr const char* kCalibrateUsage =
    "Usage: marvane-tool calibrate CALFILE [--model line|extended]\n"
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
    "A value that does not exist (the spread of one peak) is written as -.\n"
    "\n"
    "Exit status: 0 done, 1 the calibration or a data file is missing or damaged, or it\n"
    "cannot be fitted, 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool calibrate", message, kCalibrateUsage);
}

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
    if (arg.starts_with("-") && arg != "-") return UsageError("unknown option '" + arg + "'");
    if (!calibrationFile.empty()) return UsageError("calibrate takes one CALFILE");
    calibrationFile = arg;
  }
  if (calibrationFile.empty()) return UsageError("calibrate takes one CALFILE");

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
  const std::string lines = marvane::CalibrationResultLines(result);
  return marvane::tool::WriteStdout(lines) ? 0 : kExitFailed;
}
