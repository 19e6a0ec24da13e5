#include "common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

using test::Names;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Two things in folder that are not regular files: a FIFO "pipe" and a folder "folder".
struct FifoAndFolder {
  std::filesystem::path fifo;
  std::filesystem::path folder;
};
FifoAndFolder MakeFifoAndFolder(const std::filesystem::path& folder) {
  FifoAndFolder made{folder / "pipe", folder / "folder"};
  EXPECT_EQ(::mkfifo(made.fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(made.folder);
  return made;
}

// A path that is not a regular file, and the reason a read or write of it is refused with.
struct Case {
  std::filesystem::path path;
  const char* reason;
};

// A name of 255 bytes is the longest the file system takes; the temporary file beside it
// must not need a longer one.
TEST(AtomicFile, NamesUpToTheSystemsLongestAreWritten) {
  test::TempFolder dir;
  for (const std::size_t length : {std::size_t{1}, std::size_t{247}, std::size_t{248}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const auto path = dir.path() / name;
    const FileResult first = WriteFileAtomically(path, "first");
    ASSERT_TRUE(first) << first.error;
    const FileResult second = WriteFileAtomically(path, "second");
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(ReadAll(path), Bytes("second"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(path);
  }
}

// What is not a regular file is refused at once, with a message that names it; a FIFO
// without a writer would otherwise keep open() waiting for ever.
TEST(AtomicFile, ReadsRefuseWhatIsNotARegularFile) {
  test::TempFolder dir;
  const auto [fifo, folder] = MakeFifoAndFolder(dir.path());
  const Case cases[] = {
      {fifo, "it is not a regular file"}, {folder, "it is a folder"}, {"/dev/zero", "it is not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const bool whole : {true, false}) {
      const int status = test::RunInChild(
          [&] {
            std::vector<std::uint8_t> out;
            const FileResult r = whole ? ReadWholeFile(c.path, out) : ReadFileStart(c.path, out, 100);
            const bool good = !r && r.reason == c.reason &&
                              r.error == "Cannot open " + c.path.string() + ": " + c.reason && out.empty();
            return good ? 0 : 1;
          },
          5);
      EXPECT_EQ(status, 0) << (whole ? "ReadWholeFile" : "ReadFileStart");
    }
  }
}

TEST(AtomicFile, ReadLimits) {
  test::TempFolder dir;
  const auto path = dir.path() / "f";
  WriteAll(path, Bytes("0123456789"));
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(ReadWholeFile(path, out, 10));
  EXPECT_EQ(out, Bytes("0123456789"));
  const FileResult tooLarge = ReadWholeFile(path, out, 9);
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.reason, "the file is too large");
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(ReadFileStart(path, out, 4));
  EXPECT_EQ(out, Bytes("0123"));
  EXPECT_TRUE(ReadFileStart(path, out, 20));
  EXPECT_EQ(out, Bytes("0123456789"));

  const FileResult missing = ReadFileStart(dir.path() / "none", out, 4);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.code, ENOENT);
  EXPECT_EQ(missing.error, "Cannot open " + (dir.path() / "none").string() + ": No such file or directory");
}

struct stat Stat(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A link stays a link, and the file at its end gets the new bytes, also through a chain
// of links and into another folder; no temporary file is left in either.
TEST(AtomicFile, WritesThroughSymbolicLinks) {
  test::TempFolder dir;
  const auto other = dir.path() / "other";
  std::filesystem::create_directory(other);
  const auto real = other / "real.txt";
  WriteAll(real, Bytes("old"));
  std::filesystem::create_symlink("other/real.txt", dir.path() / "near");    // relative, into a folder
  std::filesystem::create_symlink(dir.path() / "near", dir.path() / "far");  // absolute, to a link

  for (const char* link : {"near", "far"}) {
    SCOPED_TRACE(link);
    const std::string text = std::string("new through ") + link;
    const FileResult r = WriteFileAtomically(dir.path() / link, text);
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / link));
    EXPECT_EQ(ReadAll(real), Bytes(text));
  }
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"far", "near", "other"}));
  EXPECT_EQ(Names(other), std::vector<std::string>{"real.txt"});

  // A link to a file not made yet: the file is made where the link points.
  std::filesystem::create_symlink("other/later.txt", dir.path() / "dangling");
  ASSERT_TRUE(WriteFileAtomically(dir.path() / "dangling", "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
  EXPECT_EQ(ReadAll(other / "later.txt"), Bytes("made"));

  std::filesystem::create_symlink("loop", dir.path() / "loop");
  const FileResult loop = WriteFileAtomically(dir.path() / "loop", "x");
  EXPECT_FALSE(loop);
  EXPECT_EQ(loop.code, ELOOP);
}

// Nothing but a regular file is replaced: a FIFO, a folder, a device reached through a
// link all stay what they are, and nothing is written beside them.
TEST(AtomicFile, RefusesTargetsThatAreNotRegularFiles) {
  test::TempFolder dir;
  const auto [fifo, folder] = MakeFifoAndFolder(dir.path());
  const auto device = dir.path() / "null";
  std::filesystem::create_symlink("/dev/null", device);
  const Case cases[] = {
      {fifo, "it is not a regular file"}, {folder, "it is a folder"}, {device, "it is not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileResult r = WriteFileAtomically(c.path, "data");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "Cannot write " + c.path.string() + ": " + c.reason);
  }
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_TRUE(std::filesystem::is_symlink(device));
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "null", "pipe"}));
}

// A replaced file keeps its permissions; a new one gets 0666 without the umask's bits,
// the umask as it was when the program started.
TEST(AtomicFile, Permissions) {
  test::TempFolder dir;
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    const auto path = dir.path() / "kept";
    WriteAll(path, Bytes("old"));
    ::chmod(path.c_str(), mode);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(Stat(path).st_mode & 07777, mode);
  }
  const mode_t atStart = ::umask(077);
  ASSERT_TRUE(WriteFileAtomically(dir.path() / "new", "new"));
  ::umask(atStart);
  EXPECT_EQ(Stat(dir.path() / "new").st_mode & 07777, 0666 & ~atStart);
}

// A file for its owner alone is 0600, new or where it replaces a file that others could
// read.
TEST(AtomicFile, AFileForItsOwnerAloneIsReadableByNobodyElse) {
  test::TempFolder dir;
  const auto replaced = dir.path() / "replaced";
  WriteAll(replaced, Bytes("old"));
  ::chmod(replaced.c_str(), 0644);
  ASSERT_TRUE(WriteFileAtomically(replaced, "new", FileAccess::OwnerOnly));
  EXPECT_EQ(Stat(replaced).st_mode & 07777, 0600u);
  EXPECT_EQ(ReadAll(replaced), Bytes("new"));
  ASSERT_TRUE(WriteFileAtomically(dir.path() / "new", "new", FileAccess::OwnerOnly));
  EXPECT_EQ(Stat(dir.path() / "new").st_mode & 07777, 0600u);
}

// Root may hand a file to its owner: a file of another user stays that user's.
TEST(AtomicFile, KeepsTheOwnerWhereTheSystemAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  test::TempFolder dir;
  const auto path = dir.path() / "theirs";
  WriteAll(path, Bytes("old"));
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(Stat(path).st_uid, 4321u);
  EXPECT_EQ(Stat(path).st_gid, 4322u);
}

// A file with several hard links is replaced like any other: the name written (also
// through a symbolic link) gets a new file, the other names keep the old content.
TEST(AtomicFile, AHardLinkedFileIsReplacedAndItsOtherNamesKeepTheOldContent) {
  test::TempFolder dir;
  const auto a = dir.path() / "a";
  const auto b = dir.path() / "b";
  WriteAll(a, Bytes("the old and longer content"));
  std::filesystem::create_hard_link(a, b);
  std::filesystem::create_symlink("b", dir.path() / "c");
  const ino_t inode = Stat(a).st_ino;

  ASSERT_TRUE(WriteFileAtomically(a, "new"));
  EXPECT_EQ(ReadAll(a), Bytes("new"));
  EXPECT_EQ(ReadAll(b), Bytes("the old and longer content"));
  EXPECT_NE(Stat(a).st_ino, inode);
  EXPECT_EQ(Stat(b).st_ino, inode);
  EXPECT_EQ(Stat(a).st_nlink, 1u);
  EXPECT_EQ(Stat(b).st_nlink, 1u);

  ASSERT_TRUE(WriteFileAtomically(dir.path() / "c", "newer, through the link"));
  EXPECT_EQ(ReadAll(b), Bytes("newer, through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "c"));
  EXPECT_EQ(ReadAll(a), Bytes("new"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

// A write that fails part-way (here at a file-size limit, as it would on a full disk)
// leaves the old file whole and no temporary file, also where the file has other hard
// links.
TEST(AtomicFile, AWriteFailingPartWayKeepsTheOldFile) {
  const std::vector<std::uint8_t> before(10000, 'o');
  const std::string after(20000, 'n');
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "hard-linked" : "one name");
    test::TempFolder dir;
    const auto path = dir.path() / "file";
    WriteAll(path, before);
    std::vector<std::string> names = {"file"};
    if (linked) {
      std::filesystem::create_hard_link(path, dir.path() / "link");
      names.push_back("link");
    }
    const int status = test::RunInChild([&] {
      test::LimitFileSize(8192);
      const FileResult r = WriteFileAtomically(path, after);
      return !r && r.code == EFBIG && r.error == "Cannot write " + path.string() + ": File too large" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Names(dir.path()), names);
  }
}

// The fault a test's hook injects: the step and the errno it fails with, or the call at
// which the writer is killed.
struct Injection {
  WriteStep step = WriteStep::CreateTemporary;
  int err = 0;
  int calls = 0;
  int killAt = 0;
};
Injection injection;

int FailTheStep(WriteStep step) { return step == injection.step ? injection.err : 0; }
int KillAtTheCall(WriteStep) {
  if (++injection.calls == injection.killAt) std::raise(SIGKILL);
  return 0;
}

// Runs write in a child process that is killed at the writer's killAt-th system call;
// returns 0 when it wrote, 1 when it failed, -1 when it was killed.
int WriteKilledAt(int killAt, const std::function<bool()>& write) {
  return test::RunInChild([&] {
    injection = {};
    injection.killAt = killAt;
    SetWriteStepHook(KillAtTheCall);
    return write() ? 0 : 1;
  });
}

// Sets a hook for one scope.
class HookScope {
 public:
  explicit HookScope(WriteStepHook hook) { SetWriteStepHook(hook); }
  ~HookScope() { SetWriteStepHook(nullptr); }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};

// Makes path look as if it was last touched two minutes ago.
void MakeOld(const std::filesystem::path& path) {
  timespec times[2]{};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 120;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> TemporaryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names = Names(folder);
  std::erase_if(names, [](const std::string& n) { return !IsTemporaryFileName(n); });
  return names;
}

// Every step of a write that fails makes the write fail with the step's errno and leaves
// no temporary file. Up to the rename the target is the old file; a failed sync of the
// folder comes after the rename, so the target is then the new file, but the write is
// still no success: a crash could bring back the old one.
TEST(AtomicFile, EveryFailedStepFailsTheWrite) {
  struct StepCase {
    WriteStep step;
    bool renamed;
  };
  const StepCase cases[] = {{WriteStep::CreateTemporary, false}, {WriteStep::SetPermissions, false},
                            {WriteStep::WriteData, false},       {WriteStep::SyncFile, false},
                            {WriteStep::CloseFile, false},       {WriteStep::Rename, false},
                            {WriteStep::OpenFolder, true},       {WriteStep::SyncFolder, true}};
  for (const StepCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    for (const int err : {EIO, ENOSPC}) {
      test::TempFolder dir;
      const auto path = dir.path() / "file";
      WriteAll(path, Bytes("old"));
      injection = {c.step, err};
      HookScope hook(FailTheStep);
      const FileResult r = WriteFileAtomically(path, "new");
      EXPECT_FALSE(r);
      EXPECT_EQ(r.code, err);
      EXPECT_EQ(ReadAll(path), Bytes(c.renamed ? "new" : "old"));
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});

      // A new file is not made at all when a step before the rename fails.
      const FileResult fresh = WriteFileAtomically(dir.path() / "fresh", "new");
      EXPECT_FALSE(fresh);
      EXPECT_EQ(std::filesystem::exists(dir.path() / "fresh"), c.renamed);
      EXPECT_TRUE(TemporaryNames(dir.path()).empty());
    }
  }
}

// A file system that cannot sync a folder at all (EINVAL) does not fail the write.
TEST(AtomicFile, AFolderThatCannotBeSyncedAtAllIsNoFailure) {
  test::TempFolder dir;
  const auto path = dir.path() / "file";
  injection = {WriteStep::SyncFolder, EINVAL};
  HookScope hook(FailTheStep);
  const FileResult r = WriteFileAtomically(path, "new");
  EXPECT_TRUE(r) << r.error;
  EXPECT_EQ(ReadAll(path), Bytes("new"));
}

// A writer killed at any of its calls while saving over a hard-linked file leaves both
// names readable: the name written holds the old or the new content, the other name the
// old one.
TEST(AtomicFile, AWriterKilledOverAHardLinkedFileLeavesBothNamesWhole) {
  const std::string before(5000, 'o');
  const std::string after(3000, 'n');
  bool completed = false;
  for (int killAt = 1; killAt <= 20 && !completed; ++killAt) {
    SCOPED_TRACE(killAt);
    test::TempFolder dir;
    const auto path = dir.path() / "run.wvd";
    const auto link = dir.path() / "copy.wvd";
    WriteAll(path, Bytes(before));
    std::filesystem::create_hard_link(path, link);
    const int status = WriteKilledAt(killAt, [&] { return bool(WriteFileAtomically(path, after)); });
    ASSERT_TRUE(status == 0 || status == -1) << status;
    completed = status == 0;
    const std::vector<std::uint8_t> now = ReadAll(path);
    EXPECT_TRUE(now == Bytes(before) || now == Bytes(after));
    if (completed) {
      EXPECT_EQ(now, Bytes(after));
    }
    EXPECT_EQ(ReadAll(link), Bytes(before));
  }
  EXPECT_TRUE(completed);
}

// A writer killed before any of its system calls leaves the target either the old or the
// new file: the old one up to the rename (the sixth call: create, permissions, write,
// sync, close, rename), the new one from then on. What it left is swept by the next write
// into the folder once it is a minute old.
TEST(AtomicFile, AWriterKilledAtAnyCallLeavesTheOldOrTheNewFile) {
  int completedAt = 0;
  for (int killAt = 1; killAt <= 20 && completedAt == 0; ++killAt) {
    SCOPED_TRACE(killAt);
    test::TempFolder dir;
    const auto path = dir.path() / "file";
    WriteAll(path, Bytes("old"));
    const int status = WriteKilledAt(killAt, [&] { return bool(WriteFileAtomically(path, "new")); });
    if (status == 0) {
      completedAt = killAt;
      EXPECT_EQ(ReadAll(path), Bytes("new"));
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});
      continue;
    }
    ASSERT_EQ(status, -1) << "the writer was not killed and did not succeed";
    EXPECT_EQ(ReadAll(path), Bytes(killAt <= 6 ? "old" : "new"));
    // The temporary file exists from the second call (after it was created) to the rename.
    const std::vector<std::string> left = TemporaryNames(dir.path());
    EXPECT_EQ(left.size(), killAt >= 2 && killAt <= 6 ? 1u : 0u);

    // A young leftover may be a living writer's and stays; an old one goes.
    ASSERT_TRUE(WriteFileAtomically(dir.path() / "other", "x"));
    EXPECT_EQ(TemporaryNames(dir.path()), left);
    for (const std::string& name : left) MakeOld(dir.path() / name);
    ASSERT_TRUE(WriteFileAtomically(dir.path() / "other", "y"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"file", "other"}));
  }
  // Eight calls: the six above, then opening and syncing the folder.
  EXPECT_EQ(completedAt, 9);
}

// The sweep takes only regular files named as this writer names its temporary files,
// and only those untouched for more than a minute.
TEST(AtomicFile, TheSweepTakesOnlyTheWritersOwnOldFiles) {
  test::TempFolder dir;
  const auto at = [&](const char* name) { return dir.path() / name; };
  for (const char* name : {".marvane-AbC123", ".marvane-young1", ".marvane-ab", ".marvane-AbC12!", ".marvane-AbC1234",
                           "marvane-AbC123", "run.wvd"}) {
    WriteAll(at(name), Bytes("left"));
  }
  std::filesystem::create_directory(at(".marvane-Dir123"));
  std::filesystem::create_symlink("run.wvd", at(".marvane-Lnk123"));
  for (const char* name : {".marvane-AbC123", ".marvane-ab", ".marvane-AbC12!", ".marvane-AbC1234", "marvane-AbC123",
                           "run.wvd", ".marvane-Dir123", ".marvane-Lnk123"}) {
    MakeOld(at(name));
  }
  ASSERT_TRUE(WriteFileAtomically(at("new.wvd"), "new"));
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{".marvane-AbC12!", ".marvane-AbC1234", ".marvane-Dir123", ".marvane-Lnk123",
                                      ".marvane-ab", ".marvane-young1", "marvane-AbC123", "new.wvd", "run.wvd"}));
}

// A file made piece by piece: pieces smaller than the buffer, one that straddles it and
// one larger than it, in that order, give exactly their concatenation, and the target
// keeps its old content until Commit; before that only the temporary file holds them.
TEST(AtomicFileWriter, PiecesOfAnySizeBecomeTheFileOnlyAtCommit) {
  test::TempFolder dir;
  const auto path = dir.path() / "results.animl";
  WriteAll(path, Bytes("old"));
  std::string expected;
  const std::size_t sizes[] = {1, 100, AtomicFileWriter::kBufferBytes - 50, 200, 3 * AtomicFileWriter::kBufferBytes, 7};
  AtomicFileWriter writer(path);
  char fill = 'a';
  for (const std::size_t size : sizes) {
    const std::string piece(size, fill++);
    writer.Append(piece);
    expected += piece;
  }
  EXPECT_TRUE(writer.ok());
  EXPECT_EQ(ReadAll(path), Bytes("old"));
  EXPECT_EQ(TemporaryNames(dir.path()).size(), 1u);
  const FileResult r = writer.Commit();
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(ReadAll(path), Bytes(expected));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"results.animl"});
  // Once is all: a second Commit is refused and changes nothing.
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(ReadAll(path), Bytes(expected));
}

// A writer given up before Commit (a failure of the caller's own, an exception) leaves the
// old file and nothing else; a new target is not made at all.
TEST(AtomicFileWriter, AWriterDroppedBeforeCommitLeavesTheOldFile) {
  test::TempFolder dir;
  const auto path = dir.path() / "file";
  WriteAll(path, Bytes("old"));
  {
    AtomicFileWriter writer(path);
    writer.Append(std::string(5 * AtomicFileWriter::kBufferBytes, 'n'));
  }
  {
    AtomicFileWriter fresh(dir.path() / "fresh");
    fresh.Append("new");
  }
  EXPECT_EQ(ReadAll(path), Bytes("old"));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});
}

// Every step that fails fails the streamed write with the step's errno, whether it fails
// in the constructor, in an Append that flushes, or in Commit: the old file stays (up to
// the rename), later pieces are dropped, and no temporary file is left.
TEST(AtomicFileWriter, EveryFailedStepFailsTheWriteAndLaterPiecesAreDropped) {
  const WriteStep steps[] = {WriteStep::CreateTemporary, WriteStep::SetPermissions, WriteStep::WriteData,
                             WriteStep::SyncFile,        WriteStep::CloseFile,      WriteStep::Rename};
  const std::string piece(AtomicFileWriter::kBufferBytes / 3, 'n');
  for (const WriteStep step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    test::TempFolder dir;
    const auto path = dir.path() / "file";
    WriteAll(path, Bytes("old"));
    injection = {step, EIO};
    HookScope hook(FailTheStep);
    AtomicFileWriter writer(path);
    for (int i = 0; i < 10; ++i) writer.Append(piece);  // flushes on the way
    // A failure of the data or before shows at once; sync, close and rename come with Commit.
    const bool early =
        step == WriteStep::CreateTemporary || step == WriteStep::SetPermissions || step == WriteStep::WriteData;
    EXPECT_EQ(writer.ok(), !early);
    if (early) {
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});  // not kept until the end
    }
    const FileResult r = writer.Commit();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, EIO);
    EXPECT_NE(r.error.find(dir.path().string()), std::string::npos) << r.error;
    EXPECT_EQ(ReadAll(path), Bytes("old"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});
  }
}

// A streamed writer killed at any of its calls leaves the target either the old file or
// the whole new one, never a part of it: the pieces reach the target's name only through
// the rename.
TEST(AtomicFileWriter, AWriterKilledAtAnyCallLeavesTheOldOrTheWholeNewFile) {
  std::string after;
  // About 190 kB: written in three flushes on the way and the rest at Commit.
  for (int i = 0; i < 20000; ++i) after += "<D>" + std::to_string(i) + "</D>";
  bool completed = false;
  for (int killAt = 1; killAt <= 30 && !completed; ++killAt) {
    SCOPED_TRACE(killAt);
    test::TempFolder dir;
    const auto path = dir.path() / "file";
    WriteAll(path, Bytes("old"));
    const int status = WriteKilledAt(killAt, [&] {
      AtomicFileWriter writer(path);
      for (std::size_t at = 0; at < after.size(); at += 997) writer.Append(std::string_view(after).substr(at, 997));
      return bool(writer.Commit());
    });
    ASSERT_TRUE(status == 0 || status == -1) << status;
    completed = status == 0;
    const std::vector<std::uint8_t> now = ReadAll(path);
    EXPECT_TRUE(now == Bytes("old") || now == Bytes(after)) << now.size() << " bytes";
    if (completed) {
      EXPECT_EQ(now, Bytes(after));
    }
  }
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace marvane
