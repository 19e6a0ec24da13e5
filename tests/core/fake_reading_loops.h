#pragma once
// Reading loops the test completes: a started loop waits until the test delivers it, with
// the readings of a device read over a fake clock or with a sum and count it gives.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/reading_loop.h"
#include "device/reading_loops.h"

namespace marvane::test {

class FakeReadingLoops : public ReadingLoops {
 public:
  struct Loop {
    std::uint64_t runId = 0;
    double fromMs = 0;  // where its window counts from on the clock
    std::int32_t samplingWindowMs = 0;
    ReadingDone done;
    bool cancelled = false;
  };

  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done) override {
    loops.push_back({runId, fromMs, samplingWindowMs, std::move(done), false});
  }
  void Cancel(std::uint64_t runId) override {
    for (Loop& l : loops)
      if (l.runId == runId) l.cancelled = true;
  }
  // Posted work runs at once on device (dropped without one), or when the test says while
  // holdPosts is set.
  void Post(std::function<void(DeviceLibrary&)> work) override {
    if (holdPosts) {
      posted.push_back(std::move(work));
    } else if (device) {
      work(*device);
    }
  }
  void RunPosted() {
    for (auto& work : posted)
      if (device) work(*device);
    posted.clear();
  }
  // A question is answered at once from device (dropped without one), or when the test
  // says while holdAnswers is set.
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override {
    asked.push_back({std::move(question), std::move(answer)});
    if (!holdAnswers) AnswerAsked();
  }
  void AnswerAsked() {
    std::vector<Question> now;
    now.swap(asked);
    for (Question& q : now)
      if (device) q.answer(q.question(*device));
  }
  double BusyForMs() const override { return busyMs; }

  // Completes the oldest loop with the given readings (a cancelled one comes back
  // cancelled); unusable readings were left out of sum and count.
  void Deliver(double sum, std::int64_t count, std::int64_t unusable = 0) { Complete(sum, count, unusable, true); }
  // Completes the oldest loop as one that had taken its last reading just before its Cancel
  // came: its result is not marked cancelled, and only its run id tells where it belongs.
  void DeliverFinishedBeforeCancel(double sum, std::int64_t count) { Complete(sum, count, 0, false); }
  // Completes the oldest loop by reading device over clock for its window.
  void Read(DeviceLibrary& meter, Clock& clock) {
    const ReadingSum r = ReadPotentialFrom(meter, clock, loops.front().fromMs, loops.front().samplingWindowMs);
    Deliver(r.sum, r.count, r.unusable);
  }

  std::deque<Loop> loops;
  DeviceLibrary* device = nullptr;
  bool holdPosts = false;
  std::vector<std::function<void(DeviceLibrary&)>> posted;
  double busyMs = 0;  // what BusyForMs answers
  struct Question {
    std::function<std::string(DeviceLibrary&)> question;
    std::function<void(const std::string&)> answer;
  };
  bool holdAnswers = false;
  std::vector<Question> asked;

 private:
  void Complete(double sum, std::int64_t count, std::int64_t unusable, bool markCancelled) {
    Loop l = std::move(loops.front());
    loops.pop_front();
    l.done(ReadingResult{l.runId, sum, count, markCancelled && l.cancelled, unusable});
  }
};

}  // namespace marvane::test
