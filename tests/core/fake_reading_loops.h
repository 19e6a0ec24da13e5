#pragma once
// Reading loops the test completes: a started loop waits until the test delivers it, with
// the readings of a device read over a fake clock or with a sum and count it gives.

#include <deque>

#include "device/reading_loop.h"
#include "device/reading_loops.h"

namespace marvane::test {

class FakeReadingLoops : public ReadingLoops {
 public:
  struct Loop {
    std::uint64_t runId = 0;
    std::int32_t samplingWindowMs = 0;
    ReadingDone done;
    bool cancelled = false;
  };

  void StartReadingLoop(std::uint64_t runId, std::int32_t samplingWindowMs, ReadingDone done) override {
    loops.push_back({runId, samplingWindowMs, std::move(done), false});
  }
  void Cancel(std::uint64_t runId) override {
    for (Loop& l : loops)
      if (l.runId == runId) l.cancelled = true;
  }

  // Completes the oldest loop with the given readings (a cancelled one comes back
  // cancelled); unusable readings were left out of sum and count.
  void Deliver(double sum, std::int64_t count, std::int64_t unusable = 0) { Complete(sum, count, unusable, true); }
  // Completes the oldest loop as one that had taken its last reading just before its Cancel
  // came: its result is not marked cancelled, and only its run id tells where it belongs.
  void DeliverFinishedBeforeCancel(double sum, std::int64_t count) { Complete(sum, count, 0, false); }
  // Completes the oldest loop by reading device over clock for its window.
  void Read(DeviceLibrary& device, Clock& clock) {
    const ReadingSum r = ReadPotential(device, clock, loops.front().samplingWindowMs);
    Deliver(r.sum, r.count, r.unusable);
  }

  std::deque<Loop> loops;

 private:
  void Complete(double sum, std::int64_t count, std::int64_t unusable, bool markCancelled) {
    Loop l = std::move(loops.front());
    loops.pop_front();
    l.done(ReadingResult{l.runId, sum, count, markCancelled && l.cancelled, unusable});
  }
};

}  // namespace marvane::test
