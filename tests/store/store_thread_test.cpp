// The results store's thread over an SQLite store in a temporary folder: nothing opened
// before the first work, works run in order with their answers handed on in that order,
// a store that stopped answering opened afresh, a store that cannot be opened told to
// every work, and the end of the program never held up by a store that hangs.

#include "results_window/store_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "store/open_store.h"
#include "store_rig.h"
#include "test_support.h"

namespace marvane {
namespace {

using namespace std::chrono_literals;

// The window's thread as the test plays it: answers queued, run when the test takes them.
class Answers {
 public:
  StoreThread::Poster Poster() {
    return [this](std::function<void()> answer) {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(answer));
      came_.notify_all();
    };
  }
  // Waits (up to 10 s) until count answers have come and runs them.
  bool Take(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!came_.wait_for(lock, 10s, [&] { return queued_.size() >= count; })) return false;
    std::vector<std::function<void()>> taken;
    taken.swap(queued_);
    lock.unlock();
    for (auto& answer : taken) answer();
    return true;
  }
  std::size_t Waiting() {
    std::lock_guard lock(mutex_);
    return queued_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable came_;
  std::vector<std::function<void()>> queued_;
};

// A gate a work waits at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  bool Reached() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return reached_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false, open_ = false;
};

class StoreThreadTest : public ::testing::Test {
 protected:
  StoreOpener Opener() {
    return [this] {
      ++opens;
      if (!openFails.empty()) return StoreOpenResult{nullptr, true, false, openFails};
      return OpenResultsStore(StoreLocation{StoreEngine::Sqlite, (folder.path() / "r.sqlite").string(), "test"}, clock);
    };
  }
  test::TempFolder folder;
  test::SetClock clock;
  std::atomic<int> opens{0};
  std::string openFails;
  Answers answers;
};

TEST_F(StoreThreadTest, OpensTheStoreAtTheFirstWorkAndAnswersInOrder) {
  StoreThread thread(Opener(), answers.Poster());
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(opens, 0);  // the program's start never opens it
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    thread.Post([&order, i](const StoreAtHand& at) {
      EXPECT_NE(at.store, nullptr);
      return StoreReply{[&order, i] { order.push_back(i); }, false};
    });
  ASSERT_TRUE(answers.Take(5));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(thread.BusyForMs(), 0);
}

// A work that found the store gone has it opened afresh for the next; a store that cannot
// be opened gives every work its failure, and is tried again for the next.
TEST_F(StoreThreadTest, AStoreThatStoppedAnsweringIsOpenedAfresh) {
  StoreThread thread(Opener(), answers.Poster());
  std::vector<ResultsStore*> seen;
  const auto note = [&](bool lost) {
    thread.Post([&seen, lost](const StoreAtHand& at) {
      seen.push_back(at.store);
      return StoreReply{[] {}, lost};
    });
  };
  note(false);
  note(true);
  note(false);
  ASSERT_TRUE(answers.Take(3));
  EXPECT_EQ(opens, 2);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);

  openFails = "connection to server on socket \"/nowhere/.s.PGSQL.5432\" failed";
  note(true);  // the store is let go, and cannot be opened again
  std::vector<SqlOutcome> failures;
  for (int i = 0; i < 2; ++i)
    thread.Post([&failures](const StoreAtHand& at) {
      EXPECT_EQ(at.store, nullptr);
      failures.push_back(at.failure);
      return StoreReply{[] {}, false};
    });
  ASSERT_TRUE(answers.Take(3));
  ASSERT_EQ(failures.size(), 2u);
  for (const SqlOutcome& f : failures) {
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.unreachable);
    EXPECT_EQ(StoreFailureText(f), "The results store does not answer: " + openFails);
  }
  EXPECT_EQ(opens, 4);  // tried again for each work while it fails
}

// The window's thread posts and goes on while a work hangs; closing waits at most the
// time given, drops the works not begun and hands on nothing afterwards.
TEST_F(StoreThreadTest, AHangingStoreNeverHoldsTheWindowOrTheEnd) {
  Gate gate;
  std::atomic<int> ran{0};
  {
    StoreThread thread(Opener(), answers.Poster());
    thread.Post([&](const StoreAtHand&) {
      gate.Wait();
      ++ran;
      return StoreReply{[] { ADD_FAILURE() << "an answer after the end"; }, false};
    });
    ASSERT_TRUE(gate.Reached());
    for (int i = 0; i < 3; ++i)
      thread.Post([&](const StoreAtHand&) {
        ++ran;
        return StoreReply{[] { ADD_FAILURE() << "a work after the end"; }, false};
      });
    std::this_thread::sleep_for(30ms);
    EXPECT_GE(thread.BusyForMs(), 25);
    // Returns with the work still hanging: the gate opens only afterwards.
    thread.Shutdown(100ms);
    EXPECT_EQ(ran, 0);
  }
  gate.Open();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(answers.Waiting(), 0u);
}

}  // namespace
}  // namespace marvane
