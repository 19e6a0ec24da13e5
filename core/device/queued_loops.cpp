#include "device/queued_loops.h"

#include <chrono>
#include <cmath>

namespace marvane {

void QueuedLoops::Queue(std::function<void()> result) {
  const std::lock_guard<std::mutex> lock(mutex_);
  results_.push_back(std::move(result));
  wake_.notify_one();
}

void QueuedLoops::StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs,
                                   ReadingDone done) {
  thread_.StartReadingLoop(runId, fromMs, samplingWindowMs,
                           [this, done](const ReadingResult& result) { Queue([done, result] { done(result); }); });
}

void QueuedLoops::Ask(std::function<std::string(DeviceLibrary&)> question,
                      std::function<void(const std::string&)> answer) {
  thread_.Post([this, question = std::move(question), answer = std::move(answer)](DeviceLibrary& d) {
    std::string text = question(d);
    Queue([answer, text = std::move(text)] { answer(text); });
  });
}

void QueuedLoops::RunFor(double ms) {
  std::deque<std::function<void()>> ready;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::microseconds(static_cast<long long>(std::fmax(0.0, ms) * 1000.0)),
                   [this] { return !results_.empty(); });
    ready.swap(results_);
  }
  for (auto& run : ready) run();
}

}  // namespace marvane
