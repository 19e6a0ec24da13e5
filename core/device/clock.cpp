#include "device/clock.h"

#include <chrono>
#include <thread>

namespace marvane {

namespace {

// Counting from the first use keeps the values small, so a double holds them to well
// below a microsecond for centuries.
std::chrono::steady_clock::time_point Origin() {
  static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
  return origin;
}

}  // namespace

double SteadyClock::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Origin()).count();
}

void SteadyClock::SleepFor(double ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

Clock& MonotonicClock() {
  static SteadyClock clock;
  Origin();
  return clock;
}

}  // namespace marvane
