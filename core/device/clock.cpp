#include "device/clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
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

void SteadyClock::SleepUntil(double ms) {
  // steady_clock is CLOCK_MONOTONIC on Linux: the deadline is the origin's time plus ms.
  const auto deadline =
      Origin() + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(ms));
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  timespec at{};
  at.tv_sec = static_cast<time_t>(ns / 1000000000);
  at.tv_nsec = static_cast<long>(ns % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

Clock& MonotonicClock() {
  static SteadyClock clock;
  Origin();
  return clock;
}

}  // namespace marvane
