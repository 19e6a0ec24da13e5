#pragma once
// A month of a lab's results written through the store, without data files: one sequence
// a day on two instruments, each with its calibration (the electrode's slope falling a
// little each day, its baseline drifting), two check standards and 120 samples from a
// dozen sites, a few thousand results in all. The check at 1e-4 runs in control but for
// one day 9 % high and a last week that drifts high; the one at 1e-5 stays in control.
// For the window's tests and the guide's pictures.

#include <cmath>
#include <string>

#include "results/results_store.h"

namespace marvane::test {

inline constexpr int kLabMonthDays = 28;
inline constexpr int kLabMonthSamples = 120;

// The check at 1e-4's recovery on day d, %.
inline double LabMonthCheckRecovery(int day) {
  if (day == 11) return 109.0;
  const double wobble = 1.2 * std::sin(day * 2.1) + 0.6 * std::cos(day * 5.3);
  return 100.0 + wobble + (day >= 21 ? 2.5 : 0.0);
}

inline SequenceRecord LabMonthDay(int day, const StoreTime& start) {
  const std::string date = std::to_string(day + 1);
  SequenceRecord r;
  r.key = "lab-month-" + date;
  r.name = "Nitrate day " + date;
  r.folder = "/lab/sequences/day" + date;
  const std::string host = day % 2 == 0 ? "fia-1" : "fia-2";
  r.context.instrument = {host, "marvane-bench-device.so", "Meter OK\nTimer OK"};
  r.context.person = {"jdoe", "Jane Doe"};
  r.context.started = {start.utc + day * 86400, start.offsetMinutes};
  r.context.ended = {start.utc + day * 86400 + 5400, start.offsetMinutes};
  r.method = "Nitrate";
  r.period = 0.1;
  CalibrationRecord c;
  c.key = r.key + "-cal";
  c.file = r.folder + "/calibration.cal";
  c.sha256 = std::string(64, 'c');
  c.time = r.context.ended;
  c.model = "line";
  c.unit = "mol/L";
  c.ok = true;
  c.nernstSlope = 59.16;
  c.slopePercent = 100.5 - 0.22 * day + 0.3 * std::sin(day * 1.7);
  c.slope = c.nernstSlope * c.slopePercent / 100;
  c.rSquared = 0.9995;
  c.residualSd = 0.4;
  c.detectionLimit = 2e-6 * (1 + 0.04 * day);
  c.blankDetectionLimit = std::nan("");
  c.slopePass = c.slopePercent >= 95;
  c.baselineMv = 2.0 + 0.05 * day + 0.2 * std::cos(day * 0.9);
  r.calibration = c;
  static const char* const kSites[] = {"River-1", "River-2",  "River-7", "Lake-North", "Lake-South", "Well-3",
                                       "Well-5",  "Spring-A", "Drain-4", "Harbour",    "Reservoir",  "Tap-Lab"};
  int row = 0;
  const auto add = [&](const std::string& name, CalibrationRole role, double known, double found, double recovery,
                       const std::string& flags) {
    ResultRecord rr;
    rr.row = ++row;
    rr.result.name = name;
    rr.result.role = role;
    rr.result.position = row;
    rr.result.injections = 3;
    rr.result.meanHeight = 59.16 * std::log10(1 + found / 1e-6);
    rr.result.concentration = found;
    rr.result.sd = found * 0.012;
    rr.result.rsdPercent = 1.2;
    rr.result.low = found * 0.97;
    rr.result.high = found * 1.03;
    rr.result.recoveryPercent = recovery;
    rr.result.flags = flags;
    rr.knownConcentration = known;
    r.results.push_back(rr);
    r.runs.push_back(RunRecord{rr.row, (row < 10 ? "0" : "") + std::to_string(row) + "-" + name + ".wvd",
                               std::string(64, 'a'), "Nitrate", 0.1, 1200});
  };
  const double nan = std::nan("");
  for (double s : {1e-5, 1e-4, 1e-3}) add("Std", CalibrationRole::Standard, s, s, nan, "");
  const double recovery = LabMonthCheckRecovery(day);
  add("Check 1e-4", CalibrationRole::Check, 1e-4, 1e-4 * recovery / 100, recovery,
      std::fabs(recovery - 100) > 8 ? "recovery_fail" : "");
  const double low = 100 + 1.5 * std::sin(day * 3.7);
  add("Check 1e-5", CalibrationRole::Check, 1e-5, 1e-5 * low / 100, low, "");
  for (int i = 0; i < kLabMonthSamples; ++i) {
    const double found = 1e-6 * std::pow(10.0, 2.5 * std::fabs(std::sin(i * 0.37 + day * 0.11)));
    add(kSites[(i + day) % std::size(kSites)], CalibrationRole::Sample, nan, found, nan,
        found < 3e-6 ? "below_lod" : "");
  }
  return r;
}

// The month written into store, its first day at start.
inline bool FillLabMonth(ResultsStore& store, const StoreTime& start) {
  for (int day = 0; day < kLabMonthDays; ++day)
    if (!store.WriteSequence(LabMonthDay(day, start))) return false;
  return true;
}

}  // namespace marvane::test
