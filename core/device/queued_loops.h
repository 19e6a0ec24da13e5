#pragma once
// Reading loops on a DeviceThread whose results, and the answers of Ask, run on the thread
// that calls RunFor: the window's thread of a program without an event loop of its own
// (marvane-tool's sequence, and the tests and benchmarks that run the window's logic on a
// driver in real time).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "device/device_thread.h"
#include "device/reading_loops.h"

namespace marvane {

class QueuedLoops final : public ReadingLoops {
 public:
  explicit QueuedLoops(DeviceThread& thread) : thread_(thread) {}

  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done) override;
  void Cancel(std::uint64_t runId) override { thread_.Cancel(runId); }
  void Post(std::function<void(DeviceLibrary&)> work) override { thread_.Post(std::move(work)); }
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override;
  double BusyForMs() const override { return thread_.BusyForMs(); }

  // Runs the results and answers that came back, waiting at most ms for the first.
  void RunFor(double ms);
  // Hands work to the thread that calls RunFor, from any thread (a tick the device thread
  // timed), to run in its turn among the results.
  void Hand(std::function<void()> work) { Queue(std::move(work)); }

 private:
  void Queue(std::function<void()> result);

  DeviceThread& thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> results_;
};

}  // namespace marvane
