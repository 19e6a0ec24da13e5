#pragma once
// The results store's own thread: it opens the store when the first work comes (and again
// after the store stopped answering), runs the works in the order posted and hands each
// answer to the window's thread through the poster it is given. The window's thread only
// ever takes a short lock to post, and waits for the thread at most kCloseWait when the
// program ends.

#include <chrono>
#include <functional>
#include <memory>

#include "results/store_queue.h"
#include "results_window/store_service.h"

namespace marvane {

class StoreThread final : public StoreService {
 public:
  // Hands a function to the window's thread, to be run there later; called on the store's
  // thread.
  using Poster = std::function<void(std::function<void()>)>;

  // open: opens the store the configuration names (StoreOpenerFor), on the store's thread.
  StoreThread(StoreOpener open, Poster post);
  ~StoreThread() override;
  StoreThread(const StoreThread&) = delete;
  StoreThread& operator=(const StoreThread&) = delete;

  void Post(Work work) override;
  double BusyForMs() const override;

  // Ends the thread: works not begun are dropped and no answer is posted once this
  // returns. A work that has not ended within wait (a store that hangs) is left to the
  // thread, which ends by itself when it comes back; the program does not wait for it.
  void Shutdown(std::chrono::milliseconds wait = kCloseWait);
  static constexpr std::chrono::milliseconds kCloseWait{2000};

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The message of a store that could not be opened or read: "The results store does not
// answer: REASON" where it did not answer, else its own words.
std::string StoreFailureText(const SqlOutcome& outcome);

}  // namespace marvane
