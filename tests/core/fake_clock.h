#pragma once
// A clock the test moves: SleepFor moves it on at once, so loops timed by it run their
// exact number of rounds without waiting.

#include <mutex>

#include "device/clock.h"

namespace marvane::test {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double startMs = 1000.0) : now_(startMs) {}
  double NowMs() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void SleepFor(double ms) override {
    std::lock_guard lock(mutex_);
    if (ms > 0) now_ += ms;
  }
  void SleepUntil(double ms) override {
    std::lock_guard lock(mutex_);
    if (ms > now_) now_ = ms;
  }
  void Set(double ms) {
    std::lock_guard lock(mutex_);
    now_ = ms;
  }

 private:
  mutable std::mutex mutex_;
  double now_;
};

}  // namespace marvane::test
