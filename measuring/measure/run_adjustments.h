#pragma once
// What a change of the measurement settings means for a run in progress. The dialogs that
// edit the period or the potential axis take effect at once, also during a run: the tick
// interval follows a new period while measuring, and the meter's input range follows the
// potential axis while a run holds the system. The run control carries these out.

#include "workspace/workspace.h"

namespace marvane {

inline constexpr double kShortestPeriod = 0.055;  // seconds; shorter periods are raised to it

// Called only in the run states named; the workspace then holds the new settings.
class RunAdjustments {
 public:
  virtual ~RunAdjustments() = default;
  // Measuring, and the period may have changed: timer 0 again with the working period.
  virtual void PeriodChanged() = 0;
  // A run holds the system (measuring or paused) and the potential axis may have changed:
  // the meter's input range (parameter 45) again for the axis in force.
  virtual void PotentialRangeChanged() = 0;
};

// Raises a period below 0.055 s to 0.055 s and, while measuring, restarts the tick with it.
void SettlePeriod(Workspace& ws, RunAdjustments& run);
// While a run holds the system, hands it the input range of the potential axis in force.
void FollowPotentialAxis(const Workspace& ws, RunAdjustments& run);

}  // namespace marvane
