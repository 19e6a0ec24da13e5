#pragma once
// Time for every rule that measures a span: a monotonic count of milliseconds. It never
// wraps and never follows changes of the wall clock, so a difference of two readings is
// always the time that passed. Tests use a clock they move by hand.

namespace marvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, never decreasing.
  virtual double NowMs() const = 0;
  // Lets about ms milliseconds pass: the steady clock sleeps, a fake one moves on.
  virtual void SleepFor(double ms) = 0;
  // Sleeps until NowMs() reaches ms (at once when it has): an absolute deadline, so a
  // late wake-up does not move the deadlines after it.
  virtual void SleepUntil(double ms) = 0;
};

// CLOCK_MONOTONIC (std::chrono::steady_clock) counted from the first use in the process;
// SleepUntil sleeps with clock_nanosleep to the absolute time (TIMER_ABSTIME).
class SteadyClock final : public Clock {
 public:
  double NowMs() const override;
  void SleepFor(double ms) override;
  void SleepUntil(double ms) override;
};

// The process's steady clock, for everything that is not a test.
Clock& MonotonicClock();

}  // namespace marvane
