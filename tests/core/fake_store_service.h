#pragma once
// The results store's thread for tests: the works posted wait until the test runs them,
// against the store it gives (a real one, or none with a failure), each answer handed on
// at once or kept for the test to hand on when it says.

#include <deque>
#include <functional>
#include <utility>

#include "results_window/store_service.h"

namespace marvane::test {

class FakeStoreService : public StoreService {
 public:
  void Post(Work work) override { works.push_back(std::move(work)); }
  double BusyForMs() const override { return busyMs; }

  // Runs the first work waiting and returns its answer, not yet handed on.
  StoreReply RunOne(const StoreAtHand& at) {
    Work work = std::move(works.front());
    works.pop_front();
    ++ran;
    StoreReply reply = work(at);
    if (reply.storeLost) ++lost;
    return reply;
  }
  // Runs every work, also those that answers post, each answer handed on as it comes.
  void RunAll(const StoreAtHand& at) {
    while (!works.empty()) {
      StoreReply reply = RunOne(at);
      if (reply.onWindow) reply.onWindow();
    }
  }
  void RunAll(ResultsStore& store) { RunAll(StoreAtHand{&store, {}}); }
  // Every work answered as by a store that cannot be opened.
  void FailAll(const SqlOutcome& failure) { RunAll(StoreAtHand{nullptr, failure}); }

  std::deque<Work> works;
  double busyMs = 0;
  int ran = 0;
  int lost = 0;  // answers that said the store stopped answering
};

}  // namespace marvane::test
