#include "device/module_watch.h"

#include <charconv>
#include <cmath>

#include "common/latin1.h"

namespace marvane {

namespace {

// Six significant digits at most, as %g writes them: a period stored as a Real48 reads as
// the text it was typed as.
std::string NumberText(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, end.ptr);
}

}  // namespace

std::string ValveControllerFault(DeviceLibrary& device) {
  if (device.DevQuery(ValveControllerModule, kReadinessRequest) == kReadyAnswer) return "";
  std::string what = TextOfBytes(device.DevGetInfo(kModuleTextSelector, ValveControllerModule));
  if (what.empty()) what = "the valve controller answers not ready";
  return "The valve board does not answer: " + what;
}

std::string SlowMeterWarning(double readingsPerSecond, double periodSeconds) {
  if (!(readingsPerSecond > 0) || !std::isfinite(readingsPerSecond) || !(periodSeconds > 0)) return "";
  const double interval = 1.0 / readingsPerSecond;
  // A period stored as a Real48 is a hair off its decimal text.
  if (interval <= periodSeconds * (1.0 + 1e-9)) return "";
  // The shortest period that waits for no reading, in whole milliseconds up.
  const double enough = std::ceil(interval * 1000.0 - 1e-6) / 1000.0;
  return "The potential meter gives a new reading only every " + NumberText(enough) +
         " s, but the method's period is " + NumberText(periodSeconds) +
         " s: each point waits for the meter, so points come late and some are lost. Set the meter to a faster "
         "rate, or the method to a period of " +
         NumberText(enough) + " s or more.";
}

std::string SlowMeterWarning(DeviceLibrary& device, double periodSeconds) {
  return SlowMeterWarning(device.DevQuery(PotentialMeterModule, kReadingRateRequest), periodSeconds);
}

}  // namespace marvane
