// marvane-tool: data files from the command line.
//
//   marvane-tool export DATAFILE [TEXTFILE]   the text export of a data file
//   marvane-tool info DATAFILE                what a data file holds
//
// Exit status: 0 done, 1 a file could not be read, is damaged or could not be written,
// 2 wrong arguments (also an export onto the data file itself).

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "calibrate_command.h"
#include "data/data_file.h"
#include "data/data_summary.h"
#include "data/text_export.h"
#include "report_command.h"
#include "schedule_command.h"
#include "sequence_command.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kUsage =
    "Usage: marvane-tool export DATAFILE [TEXTFILE]\n"
    "       marvane-tool info DATAFILE\n"
    "       marvane-tool schedule SETTINGSFILE [--method K]\n"
    "       marvane-tool report DATAFILE [--width SECONDS] [--cutoff PERCENT] [--height maximum|calculated]\n"
    "       marvane-tool calibrate CALFILE [--model line|extended]\n"
    "       marvane-tool sequence SEQ.csv --out DIR [--settings FILE] [--method K] [--device-library PATH]\n"
    "       marvane-tool --help\n"
    "\n"
    "export  writes the text export of DATAFILE (a *.wvd data file) made with the method\n"
    "        stored in it, byte for byte as Marvane's Save as writes it, to TEXTFILE or to\n"
    "        standard output.\n"
    "info    shows the number of points, their time and potential span and the stored\n"
    "        method: axis texts, potential shift, damping, period, description and valve\n"
    "        program.\n"
    "\n"
    "Exit status: 0 done, 1 a file is missing, damaged or cannot be written, 2 wrong\n"
    "arguments (also a TEXTFILE that is DATAFILE itself).\n";

int UsageError(const std::string& message) { return marvane::tool::UsageError("marvane-tool", message, kUsage); }

bool Load(const std::string& path, marvane::LoadedData& data) {
  marvane::ReadResult read = marvane::ReadDataFile(path);
  if (!read) {
    std::fprintf(stderr, "marvane-tool: %s\n", read.error.c_str());
    return false;
  }
  data = std::move(read.data);
  return true;
}

using marvane::tool::WriteStdout;

int Export(const std::vector<std::string>& args) {
  // Writing the text over the data file it comes from would lose the measurement.
  std::error_code ec;
  if (args.size() == 2 && std::filesystem::equivalent(args[0], args[1], ec)) {
    std::fprintf(stderr, "marvane-tool: %s is the data file itself; nothing was written\n", args[1].c_str());
    return kExitUsage;
  }
  marvane::LoadedData data;
  if (!Load(args[0], data)) return kExitFile;

  // Loading a file keeps the ranges in force for an axis whose stored texts do not
  // parse; here those are the ranges of the default texts.
  marvane::MethodAxes axes = marvane::DefaultAxes();
  const marvane::AxesParsed parsed = marvane::ParseMethodAxes(data.method, axes);
  if (!parsed.time) std::fprintf(stderr, "marvane-tool: the time axis texts do not parse; using 0 to 100 s\n");
  if (!parsed.potential) std::fprintf(stderr, "marvane-tool: the potential axis texts do not parse; using -1 to 1 V\n");

  const marvane::PointSeries series = data.ToSeries();
  if (args.size() == 1) {
    return WriteStdout(marvane::ExportText(series, data.method, axes.time, axes.potential)) ? 0 : kExitFile;
  }
  const marvane::WriteResult written =
      marvane::WriteTextExport(args[1], series, data.method, axes.time, axes.potential);
  if (!written) {
    if (written.outcome == marvane::WriteOutcome::FullDisk) {
      std::fprintf(stderr, "marvane-tool: Cannot write. Full disk. %s\n", written.error.c_str());
    } else {
      std::fprintf(stderr, "marvane-tool: %s\n", written.error.c_str());
    }
    return kExitFile;
  }
  return 0;
}

int Info(const std::vector<std::string>& args) {
  marvane::LoadedData data;
  if (!Load(args[0], data)) return kExitFile;
  return WriteStdout(marvane::DescribeDataFile(data)) ? 0 : kExitFile;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string command = args[0];
  args.erase(args.begin());

  if (command == "--help" || command == "-h") {
    if (!args.empty()) return UsageError("--help takes no arguments");
    return WriteStdout(kUsage) ? 0 : kExitFile;
  }
  if (command == "export") {
    if (args.empty() || args.size() > 2) return UsageError("export takes DATAFILE and an optional TEXTFILE");
    return Export(args);
  }
  if (command == "report") return RunReportCommand(argc - 1, argv + 1);
  if (command == "info") {
    if (args.size() != 1) return UsageError("info takes one DATAFILE");
    return Info(args);
  }
  if (command == "schedule") return RunScheduleCommand(argc - 1, argv + 1);
  if (command == "calibrate") return RunCalibrateCommand(argc - 1, argv + 1);
  if (command == "sequence") return RunSequenceCommand(argc - 1, argv + 1);
  return UsageError("unknown command '" + command + "'");
}
