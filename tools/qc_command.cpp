#include "qc_command.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/csv_field.h"
#include "results/control_chart.h"
#include "results/results_store.h"
#include "store_support.h"
#include "tool_support.h"
#include "units/value_text.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kQcUsage =
    "Usage: marvane-tool qc NAME [--concentration C] [--store URL]\n"
    "       marvane-tool qc --electrode [--instrument HOST] [--limit PERCENT] [--store URL]\n"
    "\n"
    "The control chart of the check standard NAME at its known concentration C (needed\n"
    "when NAME was measured at more than one): its limits, then one line a point, in the\n"
    "order measured, fields separated by one tab:\n"
    "  limits  centre  s  -3s  -2s  +2s  +3s  from   (recovery, %; \"set\" when the lab\n"
    "                                                 set them, else how many results)\n"
    "  point   time  sequence  row  recovery_percent  z  verdict\n"
    "The limits are the lab's where it set them, else those of the chart's first 20\n"
    "results. The verdict names each of Westgard's rules the point breaks (1-2s, 1-3s,\n"
    "2-2s, R-4s, 4-1s, 10x; 2-2s and 4-1s within the run or across runs), \"in control\" for\n"
    "none, \"reject\" after the rules where one rejects the run.\n"
    "\n"
    "--electrode writes the calibrations in the order made, one a line: calibration, time,\n"
    "instrument, slope_percent (of Nernst's), lod, baseline_mv; then each warning of the\n"
    "electrode's health (the slope below PERCENT, default 95, or falling by more than 2 %\n"
    "over the last 10 calibrations) as warning and its text.\n"
    "\n"
    "Exit status: 0 done, 1 the store cannot be opened or read, or NAME has no chart,\n"
    "2 wrong arguments.\n";

int UsageError(const std::string& message) { return marvane::tool::UsageError("marvane-tool qc", message, kQcUsage); }

int Failed(const std::string& message) {
  std::fprintf(stderr, "marvane-tool: %s\n", message.c_str());
  return kExitFile;
}

std::string Number(double value) { return std::isfinite(value) ? marvane::ShortestNumberText(value) : "-"; }
std::string Fixed(double value, int decimals) {
  return std::isfinite(value) ? marvane::FixedText(value, 0, decimals) : "-";
}

int Electrode(marvane::ResultsStore& store, const std::string& instrument, double limit) {
  const marvane::ElectrodeHistory history = marvane::BuildElectrodeHistory(store, instrument, limit);
  if (!history.ok) return Failed(history.error);
  std::string text;
  for (const marvane::CalibrationPoint& p : history.calibrations)
    text += "calibration\t" + marvane::StoreTimeText(p.time) + '\t' + p.instrument + '\t' +
            Fixed(p.ok ? p.slopePercent : std::nan(""), 2) + '\t' + Number(p.detectionLimit) + '\t' +
            Fixed(p.baselineMv, 2) + '\n';
  for (const std::string& warning : history.health.warnings) text += "warning\t" + warning + '\n';
  return marvane::tool::WriteStdout(text) ? 0 : kExitFile;
}

}  // namespace

int RunQcCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string name, url, instrument;
  bool electrode = false;
  std::optional<double> concentration;
  double limit = marvane::kDefaultSlopeLimitPercent;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      if (args.size() != 1) return UsageError("--help takes no other arguments");
      return marvane::tool::WriteStdout(kQcUsage) ? 0 : kExitFile;
    }
    if (arg == "--electrode") {
      electrode = true;
      continue;
    }
    if (arg == "--concentration" || arg == "--store" || arg == "--instrument" || arg == "--limit") {
      if (i + 1 == args.size()) return UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--store") {
        url = value;
      } else if (arg == "--instrument") {
        instrument = value;
      } else {
        const std::optional<double> number = marvane::ParseCsvReal(value);
        if (!number || !(*number > 0)) return UsageError(arg + " takes a number above 0, not '" + value + "'");
        (arg == "--limit" ? limit : concentration.emplace()) = *number;
      }
      continue;
    }
    if (arg.starts_with("-")) return UsageError("unknown option '" + arg + "'");
    if (!name.empty()) return UsageError("qc takes one NAME");
    name = arg;
  }
  if (electrode && (!name.empty() || concentration)) return UsageError("--electrode takes no NAME or --concentration");
  if (!electrode && name.empty()) return UsageError("qc takes the NAME of a check standard, or --electrode");
  if (!electrode && (!instrument.empty() || limit != marvane::kDefaultSlopeLimitPercent))
    return UsageError("--instrument and --limit go with --electrode");

  marvane::StoreLocation location;
  if (const int status = marvane::tool::StoreLocationOf(url, location)) return status;
  const std::unique_ptr<marvane::ResultsStore> store = marvane::tool::OpenToolStore(location);
  if (!store) return kExitFile;
  if (electrode) return Electrode(*store, instrument, limit);

  if (!concentration) {
    const auto charts = store->CheckCharts();
    if (!charts) return Failed("the results store cannot be read: " + charts.outcome.error);
    std::vector<double> found;
    for (const marvane::CheckChartEntry& c : charts.value)
      if (c.name == name) found.push_back(c.knownConcentration);
    if (found.empty()) return Failed("the results store holds no check standard named " + name + ".");
    if (found.size() > 1) {
      std::string list;
      for (double c : found) list += (list.empty() ? "" : ", ") + marvane::ShortestNumberText(c);
      return UsageError(name + " was measured at " + list + ": give one with --concentration");
    }
    concentration = found.front();
  }
  const marvane::ControlChart chart = marvane::BuildControlChart(*store, name, *concentration);
  if (!chart.ok) return Failed(chart.error);
  const marvane::ShewhartLimits& limits = chart.limits;
  std::string text = "limits\t" + Fixed(limits.centre, 3) + '\t' + Fixed(limits.sd, 3) + '\t' +
                     Fixed(limits.Low(3), 3) + '\t' + Fixed(limits.Low(2), 3) + '\t' + Fixed(limits.High(2), 3) + '\t' +
                     Fixed(limits.High(3), 3) + '\t' + (limits.set ? "set" : std::to_string(limits.from)) + '\n';
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    const marvane::CheckPoint& p = chart.points[i];
    text += "point\t" + marvane::StoreTimeText(p.time) + '\t' + p.sequence + '\t' + std::to_string(p.row) + '\t' +
            Number(p.recoveryPercent) + '\t' +
            Fixed(std::isfinite(p.recoveryPercent) ? limits.Z(p.recoveryPercent) : std::nan(""), 2) + '\t' +
            marvane::WestgardVerdictText(chart.verdicts, i) + (chart.verdicts.Rejected(i) ? ", reject" : "") + '\n';
  }
  return marvane::tool::WriteStdout(text) ? 0 : kExitFile;
}
