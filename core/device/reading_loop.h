#pragma once
// The reading loop of one acquisition tick.

#include <cstdint>
#include <functional>

#include "device/clock.h"
#include "device/device_library.h"

namespace marvane {

struct ReadingSum {
  double sum = 0.0;           // volts, of the usable readings
  std::int64_t count = 0;     // usable readings: finite numbers
  std::int64_t unusable = 0;  // readings that were not a finite number, left out
};

// The length of a tick's reading loop: 80 % of the period, in whole milliseconds
// (halves to even).
std::int32_t SamplingWindowMs(double period);

// Reads the potential meter (start a reading, read it) again and again until more than
// samplingWindowMs milliseconds have passed on the clock since fromMs; there is always at
// least one reading, so a loop that begins later than fromMs + samplingWindowMs makes one.
// A tick's loop counts from the tick's deadline: when it begins late it ends all the same
// by that deadline and the window (and one reading), and does not run into the next tick.
// A reading that is not a finite number (a broken meter's NaN or infinity) is counted as
// unusable and left out of the sum. Between two readings `between` is called (when given);
// when it answers false the loop ends there, with the readings made so far.
ReadingSum ReadPotentialFrom(DeviceLibrary& device, const Clock& clock, double fromMs, std::int32_t samplingWindowMs,
                             const std::function<bool()>& between = {});

// The same counted from the loop's own start.
ReadingSum ReadPotential(DeviceLibrary& device, const Clock& clock, std::int32_t samplingWindowMs,
                         const std::function<bool()>& between = {});

}  // namespace marvane
