#pragma once
// The results store as the window reaches it: work done on the store's own thread, one
// piece after another, each answer handed back on the window's thread. The window's
// thread never waits for the store; a store that does not answer only delays its answers,
// and each answer says what the store said when it failed.

#include <functional>
#include <string>

#include "results/results_store.h"

namespace marvane {

// What a piece of work hands back: what to do with its answer on the window's thread, and
// whether the store stopped answering (it is then opened afresh for the next work).
struct StoreReply {
  std::function<void()> onWindow;
  bool storeLost = false;
};

// The store for a piece of work: open, or null with why it could not be opened.
struct StoreAtHand {
  ResultsStore* store = nullptr;
  SqlOutcome failure;  // not ok when store is null
};

class StoreService {
 public:
  virtual ~StoreService() = default;
  // Runs work in its turn on the store's thread, the store opened first where it is not
  // (the first work opens it: the program's start never waits for the store).
  using Work = std::function<StoreReply(const StoreAtHand& at)>;
  virtual void Post(Work work) = 0;
  // How long the work in progress has run, in milliseconds; 0 when none is.
  virtual double BusyForMs() const = 0;
};

// The typed form: query runs on the store's thread (a store that could not be opened gives
// its failure as the answer's outcome), answer gets its result on the window's thread and
// may take from it.
template <class T>
void AskStore(StoreService& service, std::function<StoreAnswer<T>(ResultsStore&)> query,
              std::function<void(StoreAnswer<T>&)> answer) {
  service.Post([query = std::move(query), answer = std::move(answer)](const StoreAtHand& at) {
    StoreAnswer<T> result;
    if (at.store == nullptr)
      result.outcome = at.failure;
    else
      result = query(*at.store);
    const bool lost = !result.outcome.ok && result.outcome.unreachable;
    return StoreReply{[answer, result = std::move(result)]() mutable { answer(result); }, lost};
  });
}

}  // namespace marvane
