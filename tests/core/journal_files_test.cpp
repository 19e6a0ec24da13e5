#include "journal/journal_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "journal/run_journal.h"
#include "journal_test_support.h"

namespace marvane {
namespace {

using namespace std::chrono_literals;
using test::JournalFiles;

TEST(JournalFiles, StateFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/x/state", "/home/a", "/x/state/marvane"},
      {"relative/state", "/home/a", "/home/a/.local/state/marvane"},  // not absolute: ignored
      {"", "/home/a", "/home/a/.local/state/marvane"},
      {nullptr, "/home/a", "/home/a/.local/state/marvane"},
      {"/x/state", nullptr, "/x/state/marvane"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(StateFolderFrom(c.xdg, c.home), std::filesystem::path(c.folder));
  }
}

// The program's folder follows the environment as it is when asked.
TEST(JournalFiles, DefaultStateFolderReadsTheEnvironment) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_STATE_HOME", "/somewhere/state", 1);
  EXPECT_EQ(DefaultStateFolder(), std::filesystem::path("/somewhere/state/marvane"));
  if (saved)
    ::setenv("XDG_STATE_HOME", before.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

// The state folder is its owner's alone wherever it is first made, whatever the umask;
// one that earlier versions left open to others is closed to them; one already closed
// to others keeps its mode; what is not a folder is refused.
TEST(JournalFiles, TheStateFolderIsMadeForItsOwnerAlone) {
  const struct Case {
    const char* what;
    std::optional<mode_t> before;  // the folder's mode when it is there
    mode_t umask;
    mode_t after;
  } cases[] = {
      {"missing", std::nullopt, 022, 0700},
      {"missing, a umask that takes the owner's bits", std::nullopt, 0277, 0700},
      {"missing, no umask", std::nullopt, 0, 0700},
      {"open to others", 0755, 022, 0700},
      {"open to the group", 0750, 022, 0700},
      {"closed to others", 0700, 022, 0700},
      {"closed to others, read-only", 0500, 022, 0500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder home;
    const std::filesystem::path folder = home.path() / ".local" / "state" / "marvane";
    if (c.before) {
      std::filesystem::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), *c.before), 0);
    }
    const mode_t saved = ::umask(c.umask);
    const FileResult made = MakeStateFolder(folder);
    ::umask(saved);
    EXPECT_TRUE(made) << made.error;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    ::chmod(folder.c_str(), 0700);  // so that the temporary folder can be removed
  }
  test::TempFolder home;
  const std::filesystem::path file = home.path() / "marvane";
  std::ofstream(file) << "x";
  const FileResult refused = MakeStateFolder(file);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.reason, "it is not a folder");
}

// The prefix carries the folder's own name and the FNV-1a hash of its whole text
// (f727b348a9bbc5ba for "/home/lab/data"); the name adds the run's start in UTC.
TEST(JournalFiles, Names) {
  EXPECT_EQ(JournalNamePrefix("/home/lab/data"), "journal-data-f727b348a9bbc5ba-");
  EXPECT_EQ(JournalFileName("/home/lab/data", 1700000000123), "journal-data-f727b348a9bbc5ba-20231114T221320.123Z.mrj");
  EXPECT_EQ(JournalFileName("/home/lab/data", 1700000000123, 2),
            "journal-data-f727b348a9bbc5ba-20231114T221320.123Z-2.mrj");
  EXPECT_EQ(JournalFileName("/home/lab/data", 5).substr(30), "19700101T000000.005Z.mrj");
  EXPECT_EQ(JournalFileName("/home/lab/data", -1).substr(30), "19691231T235959.999Z.mrj");

  // What is kept of the folder's name: letters, digits, '.', '_'; one '_' a byte else.
  EXPECT_EQ(JournalNamePrefix("/a/M\xC3\xA9\xC3\x9F-lab x").substr(0, 20), "journal-M_____lab_x-");
  EXPECT_EQ(JournalNamePrefix("/").substr(0, 10), "journal-_-");
  EXPECT_EQ(JournalNamePrefix("/" + std::string(40, 'n')).substr(8, 33), std::string(32, 'n') + "-");
  // Folders of one name in different places do not mix.
  EXPECT_NE(JournalNamePrefix("/home/lab/data"), JournalNamePrefix("/home/lab2/data"));
}

TEST(JournalFiles, StartFolderText) {
  test::TempFolder dir;
  const auto real = dir.path() / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, dir.path() / "link");
  const std::string text = StartFolderText(real);
  EXPECT_EQ(text.front(), '/');
  EXPECT_EQ(StartFolderText(dir.path() / "link"), text);
  EXPECT_EQ(StartFolderText(real.string() + "/"), text);
  EXPECT_EQ(StartFolderText(dir.path() / "real" / ".." / "real"), text);
}

class JournalScanTest : public ::testing::Test {
 protected:
  std::filesystem::path State() const { return state.path(); }
  // Writes a journal of folder (its header naming headerFolder) started at startMs.
  std::filesystem::path Put(const std::filesystem::path& folder, std::int64_t startMs, int points,
                            const std::string& headerFolder = {}) {
    JournalContents c;
    c.header.startMs = startMs;
    c.header.startFolder = headerFolder.empty() ? StartFolderText(folder) : headerFolder;
    c.header.method = DefaultMethodRecord();
    for (int i = 0; i < points; ++i) c.points.push_back(DataPoint::Make(i, 0.1));
    const auto path = State() / JournalFileName(StartFolderText(folder), startMs);
    test::WriteAll(path, EncodeJournal(c));
    return path;
  }

  test::TempFolder state;
  test::TempFolder start;
  test::TempFolder other;
};

// The journals of this folder, newest first; those of another folder are not looked at.
TEST_F(JournalScanTest, FindsTheJournalsOfThisFolderNewestFirst) {
  const auto older = Put(start.path(), 1000, 1);
  const auto newest = Put(start.path(), 3000, 3);
  const auto middle = Put(start.path(), 2000, 2);
  const auto theirs = Put(other.path(), 4000, 4);
  const JournalScan scan = ScanJournals(State(), start.path());
  ASSERT_EQ(scan.journals.size(), 3u);
  EXPECT_EQ(scan.journals[0].lock.path(), newest);
  EXPECT_EQ(scan.journals[1].lock.path(), middle);
  EXPECT_EQ(scan.journals[2].lock.path(), older);
  EXPECT_EQ(scan.journals[0].contents.points.size(), 3u);
  EXPECT_TRUE(scan.setAside.empty());
  EXPECT_TRUE(scan.unreadable.empty());
  EXPECT_EQ(JournalFiles(State()).size(), 4u);

  // While they are offered, they are locked.
  JournalLock again;
  FileResult failure;
  EXPECT_EQ(JournalLock::TryLock(newest, again, failure), JournalLock::Outcome::HeldByAnother);
  EXPECT_EQ(JournalLock::TryLock(theirs, again, failure), JournalLock::Outcome::Locked);
}

// A name whose hash matches but whose header names another folder is left alone.
TEST_F(JournalScanTest, AnotherFoldersJournalUnderAMatchingNameIsLeftAlone) {
  const auto path = Put(start.path(), 1000, 1, "/not/this/folder");
  const JournalScan scan = ScanJournals(State(), start.path());
  EXPECT_TRUE(scan.journals.empty());
  EXPECT_TRUE(scan.setAside.empty());
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Another version or a damaged header: renamed aside, the bytes kept, never removed, and
// a second one of the same name does not replace the first.
TEST_F(JournalScanTest, UnreadableHeadersAreSetAside) {
  const auto path = Put(start.path(), 1000, 2);
  const std::vector<std::uint8_t> whole = test::ReadAll(path);
  std::vector<std::uint8_t> otherVersion = whole;
  otherVersion[8] = 2;
  std::vector<std::uint8_t> damaged = whole;
  damaged[300] ^= 1;

  test::WriteAll(path, otherVersion);
  JournalScan scan = ScanJournals(State(), start.path());
  EXPECT_TRUE(scan.journals.empty());
  ASSERT_EQ(scan.setAside.size(), 1u);
  EXPECT_EQ(scan.setAside[0].from, path);
  EXPECT_EQ(scan.setAside[0].to, path.string() + ".set-aside");
  EXPECT_TRUE(scan.setAside[0].otherVersion);
  EXPECT_EQ(scan.setAside[0].reason, "it is of version 2, this program reads version 1");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(test::ReadAll(path.string() + ".set-aside"), otherVersion);

  test::WriteAll(path, damaged);
  scan = ScanJournals(State(), start.path());
  ASSERT_EQ(scan.setAside.size(), 1u);
  EXPECT_EQ(scan.setAside[0].to, path.string() + ".set-aside-2");
  EXPECT_FALSE(scan.setAside[0].otherVersion);
  EXPECT_EQ(scan.setAside[0].reason, "its header is damaged");
  EXPECT_EQ(test::ReadAll(path.string() + ".set-aside"), otherVersion);
  EXPECT_EQ(test::ReadAll(path.string() + ".set-aside-2"), damaged);

  // Set aside, they are not looked at again.
  scan = ScanJournals(State(), start.path());
  EXPECT_TRUE(scan.setAside.empty());
  EXPECT_TRUE(scan.journals.empty());
}

// A journal whose lock another holds is passed over, untouched, even with a header that
// would be set aside.
TEST_F(JournalScanTest, AJournalSomeoneHoldsIsPassedOver) {
  const auto path = Put(start.path(), 1000, 2);
  std::vector<std::uint8_t> bytes = test::ReadAll(path);
  bytes[8] = 7;
  test::WriteAll(path, bytes);
  JournalLock held;
  FileResult failure;
  ASSERT_EQ(JournalLock::TryLock(path, held, failure), JournalLock::Outcome::Locked);
  const JournalScan scan = ScanJournals(State(), start.path());
  EXPECT_TRUE(scan.journals.empty());
  EXPECT_TRUE(scan.setAside.empty());
  EXPECT_EQ(test::ReadAll(path), bytes);
}

// What carries a journal's name but is not a regular file is reported and left.
TEST_F(JournalScanTest, WhatIsNotAFileIsReported) {
  const auto name = State() / JournalFileName(StartFolderText(start.path()), 1000);
  std::filesystem::create_directory(name);
  const auto link = State() / JournalFileName(StartFolderText(start.path()), 2000);
  std::filesystem::create_symlink(name, link);
  const JournalScan scan = ScanJournals(State(), start.path());
  ASSERT_EQ(scan.unreadable.size(), 2u);
  EXPECT_EQ(scan.unreadable[0].path, name);
  EXPECT_EQ(scan.unreadable[0].reason, "it is not a regular file");
  EXPECT_EQ(scan.unreadable[1].path, link);
  EXPECT_EQ(scan.unreadable[1].reason, std::strerror(ELOOP));
  EXPECT_TRUE(std::filesystem::is_directory(name));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A second copy of the program never takes over the journal a living copy writes; once
// that copy is killed, its journal is found with every point it synced.
TEST_F(JournalScanTest, ALivingCopysJournalIsNotTakenOverAKilledOnesIs) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::alarm(20);
    RunJournal journal({State(), start.path()}, DefaultMethodRecord(), 1000, test::QuickOptions());
    for (int i = 0; i < 7; ++i) journal.AddPoint(DataPoint::Make(i, 0.1));
    const char ok = journal.WaitUntilSynced(5s) ? '1' : '0';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');

  EXPECT_TRUE(ScanJournals(State(), start.path()).journals.empty());
  ASSERT_EQ(JournalFiles(State()).size(), 1u);

  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const JournalScan scan = ScanJournals(State(), start.path());
  ASSERT_EQ(scan.journals.size(), 1u);
  EXPECT_EQ(scan.journals[0].contents.points.size(), 7u);
  EXPECT_FALSE(scan.journals[0].contents.stopped());
}

// The scan sweeps what a journal's writer killed while making its file left behind.
TEST_F(JournalScanTest, SweepsOldTemporaryFiles) {
  const auto left = State() / ".marvane-Jrn123";
  test::WriteAll(left, {1, 2, 3});
  timespec times[2]{};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 90;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), times, 0), 0);
  ScanJournals(State(), start.path());
  EXPECT_FALSE(std::filesystem::exists(left));
}

}  // namespace
}  // namespace marvane
