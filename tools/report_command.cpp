/*
 * Turns the command line into one peak report on standard output: the arguments fill a file name
 * and a set of report parameters, the data file is loaded, and its stored method supplies the axes
 * and the potential shift for the analysis of its series. Parsing ends before the file is opened,
 * so wrong arguments never cost a read. A file that cannot be loaded and a report that cannot be
 * written end with the same status.
 */
#include "report_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/peak_analysis.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kReportUsage =
    "Usage: marvane-tool report DATAFILE [--width SECONDS] [--cutoff PERCENT] [--height maximum|calculated]\n"
    "\n"
    "Writes the peak report of DATAFILE (a *.wvd data file) to standard output, as the\n"
    "Report dialog shows it for the file's series with the method stored in it.\n"
    "  --width SECONDS   width of the window over which a peak's area is summed (10)\n"
    "  --cutoff PERCENT  detection level in percent of the potential axis magnitude (10)\n"
    "  --height maximum|calculated\n"
    "                    the highest sample, or the vertex of a fitted parabola (maximum)\n"
    "\n"
    "Exit status: 0 done, 1 the file is missing or damaged, 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool report", message, kReportUsage);
}

}  // namespace

int RunReportCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  marvane::ReportParameters parameters;  // the defaults of the settings: 10 s, 10 %, maximum
  std::string dataFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Help has to stand alone: with a file name beside it the answer is the usage error and its
      // status, not 0.
      if (args.size() != 1) return UsageError("--help takes no other arguments");
      std::fputs(kReportUsage, stdout);
      return 0;
    }
    if (arg == "--width" || arg == "--cutoff" || arg == "--height") {
      if (i + 1 == args.size()) return UsageError(arg + " needs a value");
      // Advancing i here keeps the value from being read again as an argument: in --width 5
      // run.wvd i goes from 0 to 1, and the loop goes on at 2 with the file name. An option given
      // twice keeps its last value.
      const std::string& value = args[++i];
      if (arg == "--height") {
        if (value == "maximum") {
          parameters.peakHeightMethod = marvane::kPeakHeightMaximum;
        } else if (value == "calculated") {
          parameters.peakHeightMethod = marvane::kPeakHeightCalculated;
        } else {
          return UsageError("--height takes maximum or calculated, not '" + value + "'");
        }
      } else if (!marvane::ParseReportValue(value, arg == "--width" ? parameters.peakWidth : parameters.cutOffLevel)) {
        return UsageError(arg + " takes a number above 0, not '" + value + "'");
      }
      continue;
    }
    if (arg.starts_with("-") && arg != "-") return UsageError("unknown option '" + arg + "'");
    if (!dataFile.empty()) return UsageError("report takes one DATAFILE");
    dataFile = arg;
  }
  // An empty argument leaves dataFile empty, so it ends here just like a missing one.
  if (dataFile.empty()) return UsageError("report takes one DATAFILE");

  const std::optional<marvane::LoadedData> data = marvane::tool::LoadDataFile(dataFile);
  if (!data) return kExitFile;
  // As for the export: an axis whose stored texts do not parse keeps the default range.
  const marvane::MethodAxes axes = marvane::tool::AxesOf(data->method);

  const marvane::PeakReport report = marvane::AnalysePeaks(data->ToSeries(), data->method.potentialShift.ToDouble(),
                                                           axes.time, axes.potential, parameters);
  return marvane::tool::WriteStdout(report.text) ? 0 : kExitFile;
}
