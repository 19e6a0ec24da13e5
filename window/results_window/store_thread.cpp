#include "results_window/store_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace marvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

}  // namespace

// What the thread and its owner share; the thread holds it too, so that a thread left to
// end by itself never touches freed memory.
struct StoreThread::Shared {
  StoreOpener open;
  Poster post;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  std::deque<Work> works;
  bool started = false;
  bool stopping = false;
  bool done = false;
  // When the work in progress began (steady clock, ns), 0 when none runs.
  std::atomic<std::int64_t> busySince{0};
  std::thread thread;

  void Run() {
    std::unique_ptr<ResultsStore> store;
    for (;;) {
      Work work;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !works.empty(); });
        if (stopping) break;
        work = std::move(works.front());
        works.pop_front();
      }
      busySince = SteadyClock::now().time_since_epoch().count();
      StoreAtHand at;
      if (!store) {
        StoreOpenResult opened = open ? open() : StoreOpenResult{nullptr, false, false, "no results store is set up"};
        store = std::move(opened.store);
        if (!store) at.failure = SqlOutcome{false, opened.unreachable, opened.error};
      }
      at.store = store.get();
      StoreReply reply = work(at);
      // A store that stopped answering is opened afresh for the next work.
      if (reply.storeLost || (!store && at.failure.unreachable)) store.reset();
      busySince = 0;
      std::lock_guard lock(mutex);
      if (stopping) break;
      if (reply.onWindow) post(std::move(reply.onWindow));
    }
    store.reset();
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  }
};

StoreThread::StoreThread(StoreOpener open, Poster post) : shared_(std::make_shared<Shared>()) {
  shared_->open = std::move(open);
  shared_->post = std::move(post);
}

StoreThread::~StoreThread() { Shutdown(); }

void StoreThread::Post(Work work) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopping) return;
  shared_->works.push_back(std::move(work));
  // The thread is made with the first work, so that a program that never asks the store
  // has no thread for it.
  if (!shared_->started) {
    shared_->started = true;
    shared_->thread = std::thread([shared = shared_] { shared->Run(); });
  }
  shared_->wake.notify_one();
}

double StoreThread::BusyForMs() const {
  const std::int64_t since = shared_->busySince;
  if (since == 0) return 0;
  const auto now = SteadyClock::now().time_since_epoch().count();
  return static_cast<double>(now - since) / 1e6;
}

void StoreThread::Shutdown(std::chrono::milliseconds wait) {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->started) {
    shared_->stopping = true;
    return;
  }
  if (!shared_->stopping) {
    shared_->stopping = true;
    shared_->works.clear();
    shared_->wake.notify_one();
  }
  if (!shared_->thread.joinable()) return;
  if (shared_->ended.wait_for(lock, wait, [&] { return shared_->done; })) {
    lock.unlock();
    shared_->thread.join();
  } else {
    // The store hangs in a call: the thread keeps what it shares and ends by itself.
    shared_->thread.detach();
  }
}

std::string StoreFailureText(const SqlOutcome& outcome) {
  if (outcome.unreachable) return "The results store does not answer: " + outcome.error;
  return outcome.error;
}

}  // namespace marvane
