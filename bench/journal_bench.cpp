// The run journal: what it adds to a tick, and what finding and loading a full run's
// journal costs at start-up. Each benchmark says what it measures and its goal;
// bench/README.md lists the goals with the last figures measured. The journals are
// written under TMPDIR.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "fake_window.h"
#include "run_journal/journal_part.h"
#include "test_support.h"

namespace marvane {
namespace {

constexpr int kFullRun = 16300;

DataPoint PointOf(int i) { return DataPoint::Make(i * 0.055, 0.25 * ((i * 37) % 101) / 101.0 - 0.1); }

constexpr int kCalls = 100000;

// Times each call of add alone and reports the time per call; p999_us and worst_us are
// the 99.9th percentile and the longest call seen.
template <typename Add>
void TimeEachCall(benchmark::State& state, Add add) {
  std::vector<double> took;
  took.reserve(kCalls);
  int i = 0;
  for (auto _ : state) {
    const auto before = std::chrono::steady_clock::now();
    add(i++);
    const std::chrono::duration<double> call = std::chrono::steady_clock::now() - before;
    state.SetIterationTime(call.count());
    took.push_back(call.count());
  }
  std::sort(took.begin(), took.end());
  state.counters["p999_us"] = took[took.size() * 999 / 1000] * 1e6;
  state.counters["worst_us"] = took.back() * 1e6;
}

// What the journal adds to one tick when the series already holds 16299 points: the
// part's PointAdded, a copy into memory. The writer meanwhile writes and syncs every
// millisecond, so that syncs really run while points are added. Goal: below 5 us, and no
// call waiting for a sync: the 99.9th percentile far below a sync's time (a millisecond
// or more). The longest call also holds the machine's own stalls, which the yardstick
// below shows.
void BM_JournalPointAdded(benchmark::State& state) {
  test::TempFolder start;
  test::TempFolder folder;
  test::FakeWindow win;
  test::FakeOperations ops;
  Workspace ws(start.path());
  WindowPorts ports = win.ports();
  RunJournal::Options options;
  options.syncInterval = std::chrono::milliseconds(1);
  JournalPart part(ws, ports, ops, folder.path() / "marvane", options);
  part.RunStarted(DefaultMethodRecord(), std::chrono::system_clock::now());
  for (int i = 0; i < kFullRun - 1; ++i) part.PointAdded(PointOf(i));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the journal made and the points synced
  TimeEachCall(state, [&](int i) { part.PointAdded(PointOf(i)); });
  part.DataDiscarded();
}
BENCHMARK(BM_JournalPointAdded)->Iterations(kCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Yardstick: the same timing around making the point alone, no journal. Its worst call
// is what the machine itself adds now and then. Goal: none.
void BM_PointWithoutJournal(benchmark::State& state) {
  TimeEachCall(state, [&](int i) { benchmark::DoNotOptimize(PointOf(i)); });
}
BENCHMARK(BM_PointWithoutJournal)->Iterations(kCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Start-up with a full run's journal left behind: the state folder scanned, the journal
// locked, read (from the page cache) and decoded. Goal: below 20 ms, which a start-up
// does not notice.
void BM_ScanFullJournal(benchmark::State& state) {
  test::TempFolder start;
  test::TempFolder folder;
  {
    RunJournal journal({folder.path(), start.path()}, DefaultMethodRecord(), 1700000000123);
    for (int i = 0; i < kFullRun; ++i) journal.AddPoint(PointOf(i));
    if (!journal.WaitUntilSynced(std::chrono::seconds(10))) {
      state.SkipWithError("journal not written");
      return;
    }
  }
  for (auto _ : state) {
    const JournalScan scan = ScanJournals(folder.path(), start.path());
    if (scan.journals.size() != 1 || scan.journals[0].contents.points.size() != kFullRun) {
      state.SkipWithError("journal not found");
      return;
    }
  }
}
BENCHMARK(BM_ScanFullJournal)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane
