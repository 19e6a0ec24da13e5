// The memory marvane-tool takes to write a sequence's results does not grow with the
// sequence's rows: the results document is written as it is made, one run at a time.
// The tool writes the results of 7 and of 150 full rows (16300 points each) already
// measured (--resume goes straight to them); its peak resident memory for 150 rows stays
// within 1.1 times that for 7. (Made whole in memory, 150 rows took ten times as much.)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "data/data_file.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"
#include "sequence_window/sequence_runner.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its quarantine keeps freed memory resident
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kFullRun = 16300;

// A full run of three peaks of heightVolts.
PointSeries PeakRun(double heightVolts, int seed) {
  PointSeries s;
  const double spacing = kFullRun * 0.5 / 3;
  for (int i = 0; i < kFullRun; ++i) {
    const double t = i * 0.5;
    const double z = (t - (std::floor(t / spacing) + 0.5) * spacing) / 4;
    s.Append(DataPoint::Make(t, heightVolts * std::exp(-z * z) + 0.0005 * ((((i + seed) * 37) % 101) / 50.0 - 1)));
  }
  return s;
}

// A sequence of rows full rows, all measured, in work/out; its file is work/seq.csv.
void MeasuredSequence(const fs::path& work, std::size_t rows) {
  Sequence sequence;
  for (std::size_t i = 0; i < rows; ++i) {
    SequenceRow row;
    row.role = i < 8 ? SequenceRole::Standard : SequenceRole::Sample;
    row.name = "Row " + std::to_string(i + 1);
    if (i < 8) row.concentration = std::pow(10.0, -4.0 + 0.5 * static_cast<double>(i % 4));
    row.position = static_cast<int>(i % 255) + 1;
    sequence.push_back(row);
  }
  const fs::path out = work / "out";
  fs::create_directories(out);
  ASSERT_TRUE(SaveSequence(work / "seq.csv", sequence));
  ASSERT_TRUE(SaveSequence(out / kSequenceCopyName, sequence));
  for (std::size_t i = 0; i < rows; ++i) {
    const double decade = i < 8 ? static_cast<double>(i % 4) : 1.7;
    ASSERT_TRUE(WriteDataFile(out / RowFileName(i, sequence[i]), PeakRun(0.1 + 0.0296 * decade, static_cast<int>(i)),
                              DefaultMethodRecord(), std::nullopt));
  }
}

// Runs marvane-tool sequence --resume in work; its peak resident memory in kB, or -1 when
// it did not end with status 0.
long PeakMemoryOfResults(const fs::path& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(126);
    ::setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    ::setenv("XDG_STATE_HOME", work.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", work.c_str(), 1);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
    ::execl(MARVANE_TOOL_PATH, MARVANE_TOOL_PATH, "sequence", "seq.csv", "--out", "out", "--resume",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

TEST(ResultsMemory, TheToolsMemoryDoesNotGrowWithTheRows) {
  if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
  if (kAddressSanitizer) GTEST_SKIP() << "SKIPPED: AddressSanitizer keeps freed memory resident";
  test::TempFolder few;
  test::TempFolder many;
  MeasuredSequence(few.path(), 7);
  MeasuredSequence(many.path(), 150);
  const long fewKb = PeakMemoryOfResults(few.path());
  const long manyKb = PeakMemoryOfResults(many.path());
  ASSERT_GT(fewKb, 0);
  ASSERT_GT(manyKb, 0);
  EXPECT_GT(fs::file_size(many.path() / "out" / kResultsAnimlName), 150u * 2 * kFullRun * 8);
  EXPECT_LE(static_cast<double>(manyKb), 1.1 * static_cast<double>(fewKb))
      << "7 rows: " << fewKb << " kB, 150 rows: " << manyKb << " kB";
}

}  // namespace
}  // namespace marvane
