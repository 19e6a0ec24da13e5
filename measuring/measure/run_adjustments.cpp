#include "measure/run_adjustments.h"

namespace marvane {

void SettlePeriod(Workspace& ws, RunAdjustments& run) {
  MethodRecord& method = ws.method();
  // Compared as stored: the shortest period is the Real48 nearest to 0.055.
  const Real48 shortest = Real48::Saturating(kShortestPeriod);
  if (method.period.ToDouble() < shortest.ToDouble()) method.period = shortest;
  if (ws.runState == RunState::Measuring) run.PeriodChanged();
}

void FollowPotentialAxis(const Workspace& ws, RunAdjustments& run) {
  if (ws.runState != RunState::Idle) run.PotentialRangeChanged();
}

}  // namespace marvane
