#include "device/reading_loop.h"

#include <cmath>

#include "common/real48.h"

namespace marvane {

std::int32_t SamplingWindowMs(double period) { return RoundHalfEven(period * 800.0); }

ReadingSum ReadPotentialFrom(DeviceLibrary& device, const Clock& clock, double fromMs, std::int32_t samplingWindowMs,
                             const std::function<bool()>& between) {
  ReadingSum result;
  for (;;) {
    device.DevWriteValue(PotentialMeterModule, kStartReading);
    const double volts = device.DevReadValue(PotentialMeterModule);
    if (std::isfinite(volts)) {
      ++result.count;
      result.sum += volts;
    } else {
      ++result.unusable;
    }
    // A monotonic clock: the difference is the time that passed, whatever the wall
    // clock did and however long the program has been running.
    if (clock.NowMs() - fromMs > samplingWindowMs) break;
    if (between && !between()) break;
  }
  return result;
}

ReadingSum ReadPotential(DeviceLibrary& device, const Clock& clock, std::int32_t samplingWindowMs,
                         const std::function<bool()>& between) {
  return ReadPotentialFrom(device, clock, clock.NowMs(), samplingWindowMs, between);
}

}  // namespace marvane
