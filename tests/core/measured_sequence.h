#pragma once
// A sequence measured without a measurement: its rows' data files (full runs of three
// peaks) written straight into its folder, so that marvane-tool sequence --resume makes
// its results at once, as it does after the last row.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data/data_file.h"
#include "sequence/sequence.h"
#include "sequences/sequence_runner.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane::test {

inline constexpr int kFullRun = 16300;

// A full run of three peaks of heightVolts.
inline PointSeries PeakRun(double heightVolts, int seed) {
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
inline void MeasuredSequence(const std::filesystem::path& work, std::size_t rows) {
  Sequence sequence;
  for (std::size_t i = 0; i < rows; ++i) {
    SequenceRow row;
    row.role = i < 8 ? SequenceRole::Standard : SequenceRole::Sample;
    row.name = "Row " + std::to_string(i + 1);
    if (i < 8) row.concentration = std::pow(10.0, -4.0 + 0.5 * static_cast<double>(i % 4));
    row.position = static_cast<int>(i % 255) + 1;
    sequence.push_back(row);
  }
  const std::filesystem::path out = work / "out";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(SaveSequence(work / "seq.csv", sequence));
  ASSERT_TRUE(SaveSequence(out / kSequenceCopyName, sequence));
  for (std::size_t i = 0; i < rows; ++i) {
    const double decade = i < 8 ? static_cast<double>(i % 4) : 1.7;
    ASSERT_TRUE(WriteDataFile(out / RowFileName(i, sequence[i]), PeakRun(0.1 + 0.0296 * decade, static_cast<int>(i)),
                              DefaultMethodRecord(), std::nullopt));
  }
}

// Runs marvane-tool (the tool's path) sequence --resume in work, which goes straight to
// work/out/results.*; its peak resident memory in kB, or -1 when it did not end with
// every result written (status 0, or 3 for results of which some row is flagged, as
// these made-up runs' rows are).
inline long ResultsOfMeasuredSequence(const std::filesystem::path& work) {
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
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3) return -1;
  return usage.ru_maxrss;
}

}  // namespace marvane::test
