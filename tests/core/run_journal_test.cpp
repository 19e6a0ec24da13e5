#include "journal/run_journal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "journal/journal_files.h"
#include "journal_test_support.h"

namespace marvane {
namespace {

using namespace std::chrono_literals;
using test::JournalFiles;
using test::QuickOptions;
using test::ReadJournal;
using test::WaitFor;

constexpr std::int64_t kStart = 1700000000123;

DataPoint Point(int i) { return DataPoint::Make(0.5 * i, 0.001 * i); }

class RunJournalTest : public ::testing::Test {
 protected:
  JournalPlace Place() const { return {state.path() / "marvane", start.path()}; }
  std::vector<DataPoint> Points(int n) const {
    std::vector<DataPoint> points;
    for (int i = 0; i < n; ++i) points.push_back(Point(i));
    return points;
  }

  test::TempFolder state;
  test::TempFolder start;
  MethodRecord method = [] {
    MethodRecord m = DefaultMethodRecord();
    m.description[0].set("2023.11.14");
    return m;
  }();
};

// The file holds exactly the header and the records in the order they were added, under
// the journal's name, and nothing else is left in the state folder.
TEST_F(RunJournalTest, WritesTheHeaderAndTheRecordsInOrder) {
  RunJournal journal(Place(), method, kStart, QuickOptions());
  journal.AddPoint(Point(0));
  journal.AddMark(JournalRecordKind::Paused, kStart + 1000);
  journal.AddMark(JournalRecordKind::Resumed, kStart + 9000);
  journal.AddPoint(Point(1));
  journal.AddPoint(Point(2));
  ASSERT_TRUE(journal.WaitUntilSynced(5s));

  const std::string folderText = StartFolderText(start.path());
  const auto path = Place().stateFolder / JournalFileName(folderText, kStart);
  EXPECT_EQ(journal.path(), path);
  JournalContents expected;
  expected.header = {kStart, folderText, method};
  expected.points = Points(3);
  expected.marks = {{JournalRecordKind::Paused, kStart + 1000, 1}, {JournalRecordKind::Resumed, kStart + 9000, 1}};
  EXPECT_EQ(test::ReadAll(path), EncodeJournal(expected));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Place().stateFolder))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{path.filename()});
  // The state folder is its owner's alone.
  EXPECT_EQ(std::filesystem::status(Place().stateFolder).permissions(), std::filesystem::perms::owner_all);
}

// While the journal is written nobody else gets its lock; once its writer is gone, the
// journal stays, whole, with what was still pending, and its lock is free.
TEST_F(RunJournalTest, IsLockedWhileWrittenAndKeptWhenClosed) {
  std::filesystem::path path;
  {
    RunJournal journal(Place(), method, kStart, QuickOptions());
    journal.AddPoint(Point(0));
    ASSERT_TRUE(journal.WaitUntilSynced(5s));
    path = journal.path();
    JournalLock other;
    FileResult failure;
    EXPECT_EQ(JournalLock::TryLock(path, other, failure), JournalLock::Outcome::HeldByAnother);
    for (int i = 1; i < 50; ++i) journal.AddPoint(Point(i));
  }
  EXPECT_EQ(ReadJournal(path).points, Points(50));
  JournalLock other;
  FileResult failure;
  EXPECT_EQ(JournalLock::TryLock(path, other, failure), JournalLock::Outcome::Locked);
}

TEST_F(RunJournalTest, RetireRemovesTheJournal) {
  RunJournal journal(Place(), method, kStart, QuickOptions());
  journal.AddPoint(Point(0));
  ASSERT_TRUE(journal.WaitUntilSynced(5s));
  const auto path = journal.path();
  ASSERT_TRUE(std::filesystem::exists(path));
  journal.Retire();
  journal.AddPoint(Point(1));
  ASSERT_TRUE(WaitFor([&] { return journal.finished(); }));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(Place().stateFolder));
}

// Two runs that start in the same millisecond get two journals.
TEST_F(RunJournalTest, ATakenNameGetsTheNextOne) {
  RunJournal first(Place(), method, kStart, QuickOptions());
  ASSERT_TRUE(first.WaitUntilSynced(5s));
  RunJournal second(Place(), method, kStart, QuickOptions());
  ASSERT_TRUE(second.WaitUntilSynced(5s));
  const std::string folderText = StartFolderText(start.path());
  EXPECT_EQ(first.path().filename(), JournalFileName(folderText, kStart, 1));
  EXPECT_EQ(second.path().filename(), JournalFileName(folderText, kStart, 2));
}

// The journal is synced by the writer's own rounds, without anyone asking.
TEST_F(RunJournalTest, SyncsWithoutBeingAsked) {
  RunJournal journal(Place(), method, kStart);  // the program's own rounds
  journal.AddPoint(Point(0));
  journal.AddPoint(Point(1));
  ASSERT_TRUE(WaitFor([&] {
    const auto files = JournalFiles(Place().stateFolder);
    return files.size() == 1 && test::ReadAll(files[0]).size() == 1646 + StartFolderText(start.path()).size() + 38;
  }));
}

// A sync that hangs holds only the writer: points go on being added meanwhile, and are
// all written once it returns.
TEST_F(RunJournalTest, TheCallerNeverWaitsOnASync) {
  test::ScriptedIo io;
  io.HoldSyncs();
  RunJournal journal(Place(), method, kStart, QuickOptions(&io));
  journal.AddPoint(Point(0));
  ASSERT_TRUE(WaitFor([&] { return io.syncsEntered.load() > 0; }));
  auto adding = std::async(std::launch::async, [&] {
    for (int i = 1; i < 1000; ++i) journal.AddPoint(Point(i));
  });
  EXPECT_EQ(adding.wait_for(5s), std::future_status::ready);
  io.ReleaseSyncs();
  adding.wait();
  ASSERT_TRUE(journal.WaitUntilSynced(5s));
  EXPECT_EQ(ReadJournal(journal.path()).points, Points(1000));
}

// Points added while the writer keeps taking them (its rounds back to back, so that it
// often holds the mutex when a point comes) all arrive, in their order.
TEST_F(RunJournalTest, PointsAddedWhileTheWriterWorksStayInOrder) {
  struct NoSync : JournalIo {
    int Sync(int) override { return 0; }
  } io;
  RunJournal::Options options = QuickOptions(&io);
  options.syncInterval = 0ms;
  RunJournal journal(Place(), method, kStart, options);
  for (int i = 0; i < PointCapacity; ++i) journal.AddPoint(Point(i));
  ASSERT_TRUE(journal.WaitUntilSynced(5s));
  EXPECT_EQ(ReadJournal(journal.path()).points, Points(PointCapacity));
}

// A point added while another thread holds the journal's lock is taken by the writer on
// its own round: none waits for a later point to be written.
TEST_F(RunJournalTest, EveryPointIsWrittenWithoutALaterCall) {
  RunJournal journal(Place(), method, kStart, QuickOptions());
  ASSERT_TRUE(WaitFor([&] { return !journal.path().empty(); }));
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    std::atomic<bool> busy{true};
    // path() takes the journal's lock: called back to back, it holds it much of the time.
    auto holding = std::async(std::launch::async, [&] {
      while (busy) (void)journal.path();
    });
    std::this_thread::sleep_for(1ms);
    journal.AddPoint(Point(i));
    busy = false;
    holding.wait();
    ASSERT_TRUE(WaitFor([&] { return ReadJournal(journal.path()).points.size() == std::size_t(i + 1); }));
  }
  EXPECT_EQ(ReadJournal(journal.path()).points, Points(30));
}

// A disk that fills up: the failure is reported once, as a full disk; what was written
// part-way is cut off again, and once there is room the journal is whole, with every
// point, in order. Both at the run's start (no journal made yet) and in the middle.
TEST_F(RunJournalTest, AFullDiskIsReportedOnceAndTheJournalCompletedLater) {
  for (const int before : {0, 5}) {
    SCOPED_TRACE(before);
    test::TempFolder folder;
    test::ScriptedIo io;
    RunJournal journal({folder.path() / "marvane", start.path()}, method, kStart, QuickOptions(&io));
    for (int i = 0; i < before; ++i) journal.AddPoint(Point(i));
    if (before > 0) {
      ASSERT_TRUE(journal.WaitUntilSynced(5s));
    }
    io.writeError = ENOSPC;
    for (int i = before; i < 20; ++i) journal.AddPoint(Point(i));
    std::optional<JournalFailure> failure;
    ASSERT_TRUE(WaitFor([&] { return (failure = journal.TakeFailure()).has_value(); }));
    EXPECT_TRUE(failure->diskFull());
    EXPECT_EQ(failure->code, ENOSPC);
    EXPECT_EQ(failure->path, before == 0 ? folder.path() / "marvane" : journal.path());
    EXPECT_FALSE(journal.WaitUntilSynced(50ms));
    EXPECT_FALSE(journal.TakeFailure());

    io.writeError = 0;
    ASSERT_TRUE(journal.WaitUntilSynced(5s));
    const JournalContents read = ReadJournal(journal.path());
    EXPECT_EQ(read.points, Points(20));
    EXPECT_FALSE(read.tailCut);
    EXPECT_FALSE(journal.TakeFailure());
  }
}

// After a failed sync the bytes are written again from where the last good sync ended:
// a second sync alone could report success for bytes the system has dropped.
TEST_F(RunJournalTest, AFailedSyncIsFollowedByAWriteAgain) {
  test::ScriptedIo io;
  RunJournal journal(Place(), method, kStart, QuickOptions(&io));
  ASSERT_TRUE(journal.WaitUntilSynced(5s));
  const off_t header = static_cast<off_t>(1646 + StartFolderText(start.path()).size());
  io.syncFailures = 1;
  journal.AddPoint(Point(0));
  ASSERT_TRUE(journal.WaitUntilSynced(5s));
  // Taken without waiting for the writer: asked again while the writer holds its lock.
  std::optional<JournalFailure> failure;
  ASSERT_TRUE(WaitFor([&] { return (failure = journal.TakeFailure()).has_value(); }));
  EXPECT_EQ(failure->code, EIO);
  EXPECT_FALSE(failure->diskFull());
  EXPECT_EQ(io.offsets(), (std::vector<off_t>{0, header, header}));
  EXPECT_EQ(ReadJournal(journal.path()).points, Points(1));
}

// A state folder that cannot be made is reported with its name.
TEST_F(RunJournalTest, AStateFolderThatCannotBeMadeIsReported) {
  test::WriteAll(state.path() / "file", {1});
  RunJournal journal({state.path() / "file" / "marvane", start.path()}, method, kStart, QuickOptions());
  std::optional<JournalFailure> failure;
  ASSERT_TRUE(WaitFor([&] { return (failure = journal.TakeFailure()).has_value(); }));
  EXPECT_EQ(failure->path, state.path() / "file" / "marvane");
  EXPECT_EQ(failure->code, ENOTDIR);
  EXPECT_TRUE(journal.path().empty());
}

}  // namespace
}  // namespace marvane
