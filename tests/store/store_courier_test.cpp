// The courier takes finished sequences to the store off its caller's thread: Deliver
// returns at once however long the store takes to open, the deliveries run in their order,
// each report comes back, and what a store that does not answer could not take stays in
// the queue file for the next sending.

#include "store_link/store_courier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sequence_folder.h"
#include "store/sqlite_connection.h"
#include "store_rig.h"
#include "test_support.h"

namespace marvane {
namespace {

// An opener that holds each opening until the test lets it go, then opens the SQLite
// store (or answers that the store does not answer).
class HeldOpener {
 public:
  explicit HeldOpener(std::filesystem::path file) : file_(std::move(file)) {}
  StoreOpener opener() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++asked_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_ > 0; });
      --released_;
      if (!answers_) return StoreOpenResult{nullptr, true, false, "connection refused"};
      ConnectionOpen c = OpenSqliteConnection(file_);
      if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
      return ResultsStore::Open(std::move(c.connection), clock_);
    };
  }
  void Release(bool answers) {
    const std::lock_guard lock(mutex_);
    answers_ = answers;
    ++released_;
    changed_.notify_all();
  }
  // Lets every opening go from now on, the one waiting and any later.
  void ReleaseAll(bool answers) {
    const std::lock_guard lock(mutex_);
    answers_ = answers;
    released_ = 1 << 20;
    changed_.notify_all();
  }
  // Waits until the courier has asked for opening number n.
  bool WaitForAsk(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return asked_ >= n; });
  }

 private:
  std::filesystem::path file_;
  test::SetClock clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int asked_ = 0;
  int released_ = 0;
  bool answers_ = true;
};

QueueItem Item(const std::filesystem::path& folder) {
  RecordContext context;
  context.instrument = InstrumentInfo{"fia-1", "", "Simulated meter OK"};
  context.person = OperatorInfo{"jdoe", "Jane Doe"};
  context.started = StoreTime{1798000000, 60};
  context.ended = StoreTime{1798003600, 60};
  return QueueItem{QueueItem::Kind::SequenceFolder, folder.string(), context, {}};
}

TEST(StoreCourier, DeliversInTurnWithoutTheCallerWaitingAndKeepsWhatTheStoreDidNotTake) {
  test::TempFolder folder;
  test::WriteSequenceFolder(folder.path() / "mon", test::DailyRows(1));
  test::WriteSequenceFolder(folder.path() / "tue", test::DailyRows(1));
  const std::filesystem::path queueFile = folder.path() / "state" / kStoreQueueFile;
  std::filesystem::create_directories(queueFile.parent_path());
  HeldOpener held(folder.path() / "results.sqlite");
  StoreCourier courier(queueFile, held.opener());

  // The store does not answer: the caller goes on while the courier waits on it.
  courier.Deliver({Item(folder.path() / "mon")});
  ASSERT_TRUE(held.WaitForAsk(1));
  EXPECT_TRUE(courier.Busy());
  EXPECT_TRUE(courier.TakeReports().empty());
  courier.Deliver({Item(folder.path() / "tue")});  // waits behind the first
  held.Release(false);
  ASSERT_TRUE(held.WaitForAsk(2));
  held.Release(true);
  courier.Finish();
  EXPECT_FALSE(courier.Busy());

  const std::vector<Delivery> reports = courier.TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, StoreNoAnswerMessage("connection refused"));
  EXPECT_EQ(reports[0].report.kept, 1);
  // The second sending takes the first's sequence from the queue too.
  EXPECT_EQ(reports[1].report.written, 2) << reports[1].message;
  EXPECT_EQ(reports[1].report.kept, 0);
  EXPECT_TRUE(courier.TakeReports().empty());
}

TEST(StoreCourier, AtItsEndADeliveryNotBegunIsQueuedForTheNextStart) {
  test::TempFolder folder;
  test::WriteSequenceFolder(folder.path() / "mon", test::DailyRows(1));
  test::WriteSequenceFolder(folder.path() / "tue", test::DailyRows(1));
  const std::filesystem::path queueFile = folder.path() / kStoreQueueFile;
  HeldOpener held(folder.path() / "results.sqlite");
  {
    StoreCourier courier(queueFile, held.opener());
    courier.Deliver({Item(folder.path() / "mon")});  // held in the store's opening
    ASSERT_TRUE(held.WaitForAsk(1));
    courier.Deliver({Item(folder.path() / "tue")});  // most often not begun when the courier ends
    // Every opening answers "no store" from now on: whether the courier ends before it
    // begins the second delivery or after that delivery failed, it must be queued.
    held.ReleaseAll(false);
  }
  // Nothing of it was lost: the next start's sending finds both in the queue.
  held.Release(true);
  StoreCourier next(queueFile, held.opener());
  next.SendQueued();
  next.Finish();
  const std::vector<Delivery> reports = next.TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.written, 2) << reports[0].message;
}

}  // namespace
}  // namespace marvane
