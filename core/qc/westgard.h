#pragma once
// Westgard's rules over a Shewhart chart of one check standard, its points in the order
// measured and grouped by the run (the sequence) they were measured in:
//   1-2s  one point beyond +-2 s: a warning, rejects nothing by itself;
//   1-3s  one point beyond +-3 s;
//   2-2s  two points in a row beyond 2 s on the same side: within a run (both in one run)
//         or across runs (the last of one run and the first of the next);
//   R-4s  within a run only: one point beyond +2 s and another beyond -2 s in the same run,
//         a range of more than 4 s;
//   4-1s  four points in a row beyond 1 s on the same side, within a run or across runs;
//   10x   ten points in a row on the same side of the centre, across runs.
// A rule is named on the point that completes it (each further point that keeps it
// broken, too); every rule but 1-2s rejects that point's run. Points that are not numbers
// (a check not found) take part in no rule and do not break a row.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qc/shewhart.h"

namespace marvane {

enum class WestgardRule { Warning12s, Reject13s, Reject22s, RejectR4s, Reject41s, Reject10x };

// "1-2s", "1-3s", "2-2s", "R-4s", "4-1s", "10x".
const char* WestgardRuleName(WestgardRule rule);
// Every rule but the 1-2s warning rejects.
bool WestgardRejects(WestgardRule rule);

struct QcPoint {
  double value = 0;      // the chart's value (recovery, %)
  std::int64_t run = 0;  // points of one run share it
};

struct WestgardBreak {
  WestgardRule rule = WestgardRule::Warning12s;
  std::size_t point = 0;            // the point that completes it
  std::vector<std::size_t> points;  // every point the pattern takes, in order
  bool acrossRuns = false;          // they lie in more than one run
};

struct WestgardVerdicts {
  std::vector<std::vector<WestgardRule>> rules;  // one list a point, in the rules' order
  std::vector<WestgardBreak> breaks;             // in the order of their points
  bool Rejected(std::size_t point) const;        // the point breaks a rejecting rule
};

WestgardVerdicts ApplyWestgard(std::span<const QcPoint> points, const ShewhartLimits& limits);

// The rules a point breaks as a list, "2-2s (across runs), 4-1s"; "in control" for none.
std::string WestgardVerdictText(const WestgardVerdicts& verdicts, std::size_t point);

}  // namespace marvane
