// marvane-tool sequence on a disk that fills up while it measures: the output folder is a
// small tmpfs of the test's own, filled to the last byte once the first row is saved, so
// that the second row's data file cannot be written. The tool says so in words and ends
// with a status that is not success; every file it saved is whole, and the points of the
// row it could not save are not lost: once there is room again, --resume gives them back
// in the row's interrupted file and measures the rest.
//
// Mounting needs root (CI runs as root); elsewhere the test says SKIPPED and why.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "config/settings.h"
#include "data/data_file.h"
#include "fast_line.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSequenceCsv =
    "role,name,concentration,injections,position\r\n"
    "standard,A,1e-5,1,1\r\n"
    "standard,B,1e-4,1,2\r\n"
    "sample,S,,1,3\r\n";

// Fills the file system of folder to its last byte with one file; returns its name.
fs::path Fill(const fs::path& folder) {
  const fs::path filler = folder / "filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0) << std::strerror(errno);
  const std::string block(65536, 'x');
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
  ::fsync(fd);
  ::close(fd);
  return filler;
}

// The tool run until the disk is full: it is filled once the first row is saved.
struct FullDiskRun {
  int status = 0;
  std::string told;  // standard error
  fs::path filler;
};

class SequenceFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "SKIPPED: marvane-tool was not built";
    if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED: mounting a small tmpfs for the full disk needs root";
    fs::create_directory(out());
    if (::mount("tmpfs", out().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
      GTEST_SKIP() << "SKIPPED: a tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
    // The copy's own claim, journals and state, beside the work folder.
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const fs::path folder = home.path() / variable;
      fs::create_directory(folder);
      ::setenv(variable, folder.c_str(), 1);
    }
    Settings settings;
    test::UseFastMethod(settings);
    ASSERT_TRUE(WriteSettings(work.path(), settings));
    std::ofstream(work.path() / "rtqdev.ini")
        << test::kFastLine << "[tray]\nmove = 0.3\n1 = 1e-5\n2 = 1e-4\n3 = 3e-5\n";
    std::ofstream(work.path() / "seq.csv", std::ios::binary) << kSequenceCsv;
  }
  void TearDown() override {
    if (mounted_) ::umount2(out().c_str(), MNT_DETACH);
  }

  std::vector<std::string> Args(const std::vector<std::string>& extra = {}) const {
    return test::SequenceArgs(work.path(), out(), extra);
  }
  fs::path out() const { return work.path() / "run"; }
  FullDiskRun RunUntilTheDiskIsFull() const {
    FullDiskRun run;
    const pid_t tool = test::SpawnTool(MARVANE_TOOL_PATH, Args(), work.path(), errFile());
    const bool saved = test::WaitForFile(out() / "01-A.wvd", tool);
    EXPECT_TRUE(saved) << test::ReadText(errFile());
    if (saved) run.filler = Fill(out());
    run.status = test::WaitTool(tool);
    run.told = test::ReadText(errFile());
    return run;
  }
  fs::path errFile() const { return home.path() / "stderr"; }

  test::TempFolder work, home;
  bool mounted_ = false;
};

// A run of one 4 s injection at 0.1 s, read whole from file.
void ExpectAWholeRun(const fs::path& file) {
  const ReadResult run = ReadDataFile(file);
  ASSERT_TRUE(run) << run.error;
  EXPECT_GE(run.data.points.size(), 40u) << file;
  EXPECT_NEAR(run.data.points.back().t(), 4.0, 0.3) << file;
}

TEST_F(SequenceFullDisk, IsToldKeepsWhatItSavedWholeAndEndsWithAFailure) {
  const FullDiskRun run = RunUntilTheDiskIsFull();
  EXPECT_GT(run.status, 0) << run.told;  // ended by itself, not with success
  EXPECT_NE(run.told.find("row 1 of 3: 01-A.wvd saved"), std::string::npos) << run.told;
  // The row that could not be saved is named, and why, in the words of a full disk.
  EXPECT_NE(run.told.find(std::string(kFullDiskText) + " Only "), std::string::npos) << run.told;
  EXPECT_NE(run.told.find("free for " + (out() / "02-B.wvd").string()), std::string::npos) << run.told;
  EXPECT_FALSE(fs::exists(out() / "02-B.wvd"));
  ExpectAWholeRun(out() / "01-A.wvd");
  for (const fs::directory_entry& entry : fs::directory_iterator(out()))  // nothing torn left behind
    EXPECT_FALSE(IsTemporaryFileName(entry.path().filename().string())) << entry.path();
}

// No measured point is lost: once there is room again, the sequence goes on with
// --resume, and the second row's first run is back in its interrupted file.
TEST_F(SequenceFullDisk, ThePointsOfTheRowItCouldNotSaveComeBackWithResume) {
  const FullDiskRun run = RunUntilTheDiskIsFull();
  ASSERT_GT(run.status, 0) << run.told;
  fs::remove(run.filler);
  const int resumed = test::WaitTool(test::SpawnTool(MARVANE_TOOL_PATH, Args({"--resume"}), work.path(), errFile()));
  const std::string goneOn = test::ReadText(errFile());
  EXPECT_GE(resumed, 0) << goneOn;
  for (const char* file : {"01-A.wvd", "02-B.interrupted.wvd", "02-B.wvd", "03-S.wvd"}) {
    SCOPED_TRACE(file);
    ExpectAWholeRun(out() / file);
  }
  EXPECT_TRUE(fs::exists(out() / "results.csv")) << goneOn;
}

}  // namespace
}  // namespace marvane
