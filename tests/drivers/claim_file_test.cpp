#include "drivers/shared/claim_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "test_support.h"

namespace marvane {
namespace {

using test::TempFolder;

// The parent is certain to be another process that is still running, so a claim made under its
// mark stands for a second live copy.
ProcessMark Parent() { return RunningProcessMark(::getppid()).value(); }

// This process's number with another start time: a process that ended long ago and
// whose number was given again.
ProcessMark Ended() {
  ProcessMark mark = CurrentProcessMark();
  // The number still belongs to a running process, this one, so only the comparison of start times
  // can show that the mark is out of date.
  mark.startTicks += 1;
  return mark;
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask keeps the sticky bit along with the permissions, so that 01777 can be compared, and
  // drops the file type. If stat fails, the zeroed struct gives 0, which matches no mode expected
  // here.
  return st.st_mode & 07777;
}

TEST(ProcessMark, TellsARunningProcessFromOneThatEnded) {
  const ProcessMark self = CurrentProcessMark();
  EXPECT_EQ(self.pid, ::getpid());
  EXPECT_GT(self.startTicks, 0u);
  EXPECT_TRUE(ProcessRuns(self));
  EXPECT_TRUE(ProcessRuns(Parent()));
  EXPECT_FALSE(ProcessRuns(Ended()));
  // Number and start time could both recur after a restart of the machine; the boot id keeps such
  // a pair from passing for the old process.
  ProcessMark otherBoot = self;
  otherBoot.bootId = "another-boot";
  EXPECT_FALSE(ProcessRuns(otherBoot));

  // A child that has exited is no longer running, even before it is reaped.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child unreaped, so its number still exists when the
  // next line asks about it. The waitpid after that reaps it.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(RunningProcessMark(child).has_value());
  ::waitpid(child, nullptr, 0);
}

TEST(ClaimFile, ClaimAndReleaseByItsHolder) {
  TempFolder folder;
  ClaimFile claim(folder.path(), CurrentProcessMark());
  ASSERT_TRUE(claim.Usable()) << claim.Problem();
  EXPECT_EQ(claim.Owner(), "");
  EXPECT_EQ(claim.Set("Marvane"), "Marvane");
  EXPECT_EQ(claim.Owner(), "Marvane");
  EXPECT_TRUE(claim.HeldByMe());
  // Another copy of the program sees the claim in the same folder.
  EXPECT_EQ(ClaimFile(folder.path(), Parent()).Owner(), "Marvane");
  EXPECT_EQ(claim.Set(""), "");
  EXPECT_EQ(claim.Owner(), "");
  EXPECT_FALSE(std::filesystem::exists(claim.Path()));
  EXPECT_EQ(claim.Set(""), "");  // releasing a free system does nothing
}

TEST(ClaimFile, ALiveClaimOfAnotherCopyIsNeitherTakenNorCleared) {
  TempFolder folder;
  ClaimFile other(folder.path(), Parent());
  ASSERT_EQ(other.Set("Marvane"), "Marvane");
  ClaimFile mine(folder.path(), CurrentProcessMark());
  EXPECT_EQ(mine.Owner(), "Marvane");
  // Both copies use the same name, so this answer looks like success; only HeldByMe on the next
  // line shows that the claim was not gained.
  EXPECT_EQ(mine.Set("Marvane"), "Marvane");
  EXPECT_FALSE(mine.HeldByMe());
  EXPECT_EQ(mine.Set(""), "Marvane");  // Stop in the second copy leaves the first's claim
  EXPECT_TRUE(other.HeldByMe());
}

// A copy that ended without releasing (killed, crashed, on a boot before this one) leaves
// a claim that holds nothing: it reads as free for every copy and the next Run takes it,
// without a Stop first.
TEST(ClaimFile, AClaimWhoseHolderEndedIsFreeWithoutARelease) {
  ProcessMark otherBoot = Parent();
  otherBoot.bootId = "another-boot";
  struct Case {
    const char* holder;
    ProcessMark mark;
  };
  for (const Case& c :
       {Case{"an ended process whose number was given again", Ended()}, Case{"a process of another boot", otherBoot}}) {
    SCOPED_TRACE(c.holder);
    TempFolder folder;
    ASSERT_EQ(ClaimFile(folder.path(), c.mark).Set("Marvane"), "Marvane");
    ClaimFile mine(folder.path(), CurrentProcessMark());
    EXPECT_EQ(mine.Owner(), "");
    EXPECT_EQ(ClaimFile(folder.path(), Parent()).Owner(), "");  // free for every copy
    EXPECT_EQ(mine.Set("Marvane"), "Marvane");
    EXPECT_TRUE(mine.HeldByMe());
    EXPECT_EQ(ClaimFile(folder.path(), Parent()).Owner(), "Marvane");
    EXPECT_EQ(mine.Set(""), "");
  }
}

// A copy killed while it held the system: free as soon as it has ended, reaped or not.
TEST(ClaimFile, AKilledHoldersClaimIsTakenByTheNextRun) {
  TempFolder folder;
  const pid_t child = ::fork();
  if (child == 0) {
    ClaimFile(folder.path(), CurrentProcessMark()).Set("Marvane");
    ::raise(SIGKILL);
    ::_exit(1);
  }
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  ASSERT_EQ(info.si_code, CLD_KILLED);
  ClaimFile mine(folder.path(), CurrentProcessMark());
  const std::vector<std::uint8_t> left = test::ReadAll(mine.Path());
  EXPECT_NE(std::string(left.begin(), left.end()).find("pid " + std::to_string(child)), std::string::npos);
  EXPECT_EQ(mine.Owner(), "");  // not yet reaped: a zombie has ended
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Owner(), "");
  EXPECT_EQ(mine.Set("Marvane"), "Marvane");
  EXPECT_TRUE(mine.HeldByMe());
}

TEST(ClaimFile, ANameOfAnotherProgramIsKeptWhileItRuns) {
  TempFolder folder;
  ASSERT_EQ(ClaimFile(folder.path(), Parent()).Set("Other program"), "Other program");
  ClaimFile mine(folder.path(), CurrentProcessMark());
  EXPECT_EQ(mine.Set(""), "Other program");
  EXPECT_EQ(mine.Set("Marvane"), "Other program");
}

TEST(ClaimFile, AClaimFileThatCannotTellItsHolderCanBeCleared) {
  TempFolder folder;
  ClaimFile mine(folder.path(), CurrentProcessMark());
  // An empty file, blank lines, an unreadable number, and a holder without any mark of the boot.
  // The claim must count as taken in each case, even with no name to show, yet a release must be
  // able to remove it, or the system would stay blocked.
  for (const char* text : {"", "\n\n", "Someone\npid x\n", "Someone\npid 1\nstart 2\n"}) {
    std::ofstream(mine.Path(), std::ios::binary) << text;
    EXPECT_NE(mine.Owner(), "") << text;
    EXPECT_EQ(mine.Set("Marvane"), mine.Owner());  // still not free for a run
    EXPECT_EQ(mine.Set(""), "") << text;
  }
}

TEST(ClaimFile, TheNameIsOneLineOfAtMost255Bytes) {
  TempFolder folder;
  ClaimFile claim(folder.path(), CurrentProcessMark());
  // The claim file is read line by line, so a name is cut at its first line break and cannot run
  // into the lines that describe the holder.
  EXPECT_EQ(claim.Set("Mar\nvane"), "Mar");
  EXPECT_EQ(claim.Owner(), "Mar");
  // The claim is already held as "Mar" here; its holder may replace the name without releasing it
  // first.
  EXPECT_EQ(claim.Set(std::string(300, 'n')), std::string(255, 'n'));
  EXPECT_EQ(claim.Owner(), std::string(255, 'n'));
  EXPECT_TRUE(claim.HeldByMe());
}

TEST(ClaimFile, TwoRunningCopiesInTheirOwnProcesses) {
  TempFolder folder;
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ClaimFile first(folder.path(), CurrentProcessMark());
    const char held = first.Set("Marvane") == "Marvane" && first.HeldByMe() ? 'y' : 'n';
    char go = 0;
    if (::write(toParent[1], &held, 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    ::_exit(0);  // ends without releasing
  }
  char held = 0;
  ASSERT_EQ(::read(toParent[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');

  ClaimFile second(folder.path(), CurrentProcessMark());
  EXPECT_EQ(second.Owner(), "Marvane");
  EXPECT_EQ(second.Set("Marvane"), "Marvane");
  EXPECT_FALSE(second.HeldByMe());
  EXPECT_EQ(second.Set(""), "Marvane");

  const char go = 'g';
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);

  // Left behind by a holder that has ended: free, and taken by the next claim.
  EXPECT_EQ(second.Owner(), "");
  EXPECT_EQ(second.Set("Marvane"), "Marvane");
  EXPECT_TRUE(second.HeldByMe());
}

TEST(ClaimFile, OfManyCopiesClaimingAtOnceExactlyOneHoldsTheSystem) {
  TempFolder folder;
  // start lets the copies go at once; each tells on answers whether it holds the system,
  // and lives on until end closes, so that no claim is left by a holder that has ended.
  int start[2], answers[2], end[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(answers), 0);
  ASSERT_EQ(::pipe(end), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(end[1]);
      char go = 0;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      ClaimFile claim(folder.path(), CurrentProcessMark());
      // What ClaimSystem does: ask whether it is free, then take it.
      if (claim.Owner().empty()) claim.Set("Marvane");
      const char held = claim.HeldByMe() ? 'y' : 'n';
      if (::write(answers[1], &held, 1) != 1) ::_exit(2);
      while (::read(end[0], &go, 1) > 0) {
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(end[0]);
  const std::string go(children.size(), 'g');
  ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  int holders = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    char held = 0;
    ASSERT_EQ(::read(answers[0], &held, 1), 1);
    if (held == 'y') ++holders;
  }
  ::close(end[1]);
  for (pid_t child : children) {
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int fd : {start[0], start[1], answers[0], answers[1]}) ::close(fd);
  EXPECT_EQ(holders, 1);
}

TEST(ClaimFile, TheFolderMustBeAFolderOfThisUser) {
  TempFolder base;
  // Missing: made, closed to others.
  const auto made = base.path() / "made";
  EXPECT_TRUE(ClaimFile(made, CurrentProcessMark()).Usable());
  EXPECT_EQ(ModeOf(made), 0700u);
  // A folder that was there, open to others: refused, and its mode left as it was.
  for (const mode_t mode : {0777u, 01777u, 0750u}) {
    // The name holds the mode in decimal, so 0777 becomes "open511" and each mode gets a folder of
    // its own. The mode is set by chmod afterwards because the umask would cut it at creation.
    const auto open = base.path() / ("open" + std::to_string(mode));
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), mode);
    const ClaimFile refused(open, CurrentProcessMark());
    EXPECT_FALSE(refused.Usable()) << mode;
    EXPECT_NE(refused.Problem().find("others may use it"), std::string::npos) << refused.Problem();
    EXPECT_EQ(ModeOf(open), mode);
  }
  // One of this user's closed to others is used as it is.
  const auto closed = base.path() / "closed";
  std::filesystem::create_directory(closed);
  ::chmod(closed.c_str(), 0500 | 0200);
  EXPECT_TRUE(ClaimFile(closed, CurrentProcessMark()).Usable());
  EXPECT_EQ(ModeOf(closed), 0700u);
  // A link, even to a good folder, and a file are refused.
  std::filesystem::create_directory_symlink(made, base.path() / "link");
  std::ofstream(base.path() / "file") << "x";
  // The link leads to a folder accepted above, so its refusal shows that the link itself is
  // examined, not only its target.
  for (const char* name : {"link", "file"}) {
    ClaimFile refused(base.path() / name, CurrentProcessMark());
    EXPECT_FALSE(refused.Usable()) << name;
    EXPECT_NE(refused.Problem().find("refused"), std::string::npos);
    EXPECT_EQ(refused.Set("Marvane"), "");
    EXPECT_EQ(refused.Owner(), "");
  }
  // Shows that the refused Set wrote nothing through the link into the good folder.
  EXPECT_FALSE(std::filesystem::exists(made / "marvane-device.claim"));
}

TEST(ClaimFile, AFolderOfAnotherUserIsRefused) {
  TempFolder base;
  const auto theirs = base.path() / "theirs";
  std::filesystem::create_directory(theirs);
  ::chmod(theirs.c_str(), 0777);
  // The new owner is 65534, or 65533 when the test itself runs as 65534, so it always differs from
  // this user. A group of -1 leaves the group unchanged.
  if (::chown(theirs.c_str(), ::geteuid() == 65534 ? 65533 : 65534, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "changing a folder's owner needs the rights of root";
  }
  ClaimFile claim(theirs, CurrentProcessMark());
  EXPECT_FALSE(claim.Usable());
  EXPECT_NE(claim.Problem().find("another user"), std::string::npos) << claim.Problem();
  EXPECT_EQ(claim.Set("Marvane"), "");
  EXPECT_FALSE(std::filesystem::exists(theirs / "marvane-device.claim"));
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied because the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was not set before is removed again, not left empty.
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ClaimFile, TheDefaultFolderIsTheRuntimeFolderOrOneOfTheUsersOwn) {
  TempFolder temporary;
  // Moves the fallback folder into the test's own, so the user's real one is not touched.
  ScopedEnvironment tmpdir("TMPDIR", temporary.path().c_str());
  {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(DefaultClaimFolder(), std::filesystem::path("/run/user/4242/marvane"));
  }
  const auto own = temporary.path() / ("marvane-" + std::to_string(::geteuid()));
  // The cast gives the list one element type, as nullptr alone would not be a const char*. Unset,
  // empty and relative values must all lead to the fallback, for example marvane-1000 for user
  // 1000.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(DefaultClaimFolder(), own);
  }
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
  // An empty path makes ClaimFile choose the default folder by itself.
  ClaimFile claim({}, CurrentProcessMark());
  ASSERT_TRUE(claim.Usable()) << claim.Problem();
  EXPECT_EQ(claim.Path().parent_path(), own);
  EXPECT_EQ(ModeOf(own), 0700u);
}

// The runtime folder itself is never changed, whatever its mode (/tmp, 1777, as root with
// XDG_RUNTIME_DIR=/tmp): the claim goes into a folder of the program's own inside it.
TEST(ClaimFile, TheRuntimeFolderKeepsItsModeAndHoldsAFolderOfTheProgramsOwn) {
  TempFolder runtimeFolder;
  // 01777 and 0755 would be refused for the claim's own folder, but are fine here because only the
  // folder inside is held to 0700.
  for (const mode_t mode : {01777u, 0755u, 0700u}) {
    SCOPED_TRACE(mode);
    const auto runtime = runtimeFolder.path() / std::to_string(mode);
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), mode);
    ScopedEnvironment variable("XDG_RUNTIME_DIR", runtime.c_str());
    ClaimFile claim({}, CurrentProcessMark());
    ASSERT_TRUE(claim.Usable()) << claim.Problem();
    EXPECT_EQ(claim.Set("Marvane"), "Marvane");
    EXPECT_EQ(claim.Path(), runtime / "marvane" / "marvane-device.claim");
    EXPECT_EQ(ModeOf(runtime / "marvane"), 0700u);
    EXPECT_EQ(ModeOf(runtime), mode);
    // A second copy finds the folder made and uses it.
    EXPECT_EQ(ClaimFile({}, CurrentProcessMark()).Owner(), "Marvane");
  }
}

}  // namespace
}  // namespace marvane
