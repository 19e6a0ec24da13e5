#pragma once
// What a change of the measurement settings means for a run in progress. The dialogs that
// edit the period or the potential axis take effect at once, also during a run: the tick
// interval follows a new period while measuring, and the meter's input range follows the
// potential axis while a run holds the system. The run control carries these out.

#include "workspace/workspace.h"

namespace marvane {

inline constexpr double kShortestPeriod = 0.055;  // seconds; shorter periods are raised to it
inline constexpr int kInputRangeParameter = 45;   // the meter's input range, in volts

class RunAdjustments {
 public:
  virtual ~RunAdjustments() = default;
  // The run is measuring and its period may have changed: timer 0 again with this interval.
  virtual void PeriodChanged(int intervalMs) = 0;
  // A run holds the system (measuring or paused) and the potential axis may have changed:
  // parameter 45 again, with this input range.
  virtual void PotentialRangeChanged(double inputRangeVolts) = 0;
};

// Until the run control takes these over, a change during a run adjusts nothing; the
// new settings then take effect with the next run start.
class NoRunAdjustments final : public RunAdjustments {
 public:
  void PeriodChanged(int) override {}
  void PotentialRangeChanged(double) override {}
};

// The tick interval of a period: period x 1000 ms, rounded to the nearest integer.
int TimerIntervalMs(const MethodRecord& method);
// The input range the meter needs for an axis: 1.5 x the larger absolute limit, in volts.
double InputRangeVolts(const AxisRange& potentialAxis);

// Raises a period below 0.055 s to 0.055 s and, while measuring, restarts the tick with it.
void SettlePeriod(Workspace& ws, RunAdjustments& run);
// While a run holds the system, hands it the input range of the potential axis in force.
void FollowPotentialAxis(const Workspace& ws, RunAdjustments& run);

}  // namespace marvane
