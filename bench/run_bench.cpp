// The acquisition tick's work on the window's thread: steps 1 to 5 when the timer fires
// and steps 7 to 16 when the readings come back (the reading loop itself runs on the
// device thread and is not part of this), with 16,299 points already recorded, drawn on
// a 1280 x 800 surface. Goal: under 50 us, and the same for 10 points as for 16,299.

#include <benchmark/benchmark.h>

#include "part_rig.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

void BM_TickOnTheWindowThread(benchmark::State& state) {
  test::PartRig rig;
  rig.win.canvas = RasterCanvas(1280, 800);
  rig.ws.graph.SetClientSize(1280, 800);
  rig.ws.method().timeMaxText.set("100 min");  // no stop at the time axis maximum
  rig.ws.settings.display.usingValves = 0;     // no pause after the cycles
  Rebuild(rig.ws);
  rig.ops.Command(CM_RUN);
  const auto recorded = static_cast<std::size_t>(state.range(0));
  std::vector<DataPoint> points;
  for (std::size_t i = 0; i < recorded; ++i)
    points.push_back(DataPoint::Make(0.1 * double(i), 0.001 * double(i % 100)));
  rig.ws.series.Reset(points, PointCapacity, 0);
  for (auto _ : state) {
    rig.clock.SleepFor(100);
    rig.run.OnTimer(rig.win.DueTick(rig.clock));
    rig.loops.Deliver(0.1, 80);
    state.PauseTiming();
    rig.ws.series.Reset(points, PointCapacity, 0);  // back to the same length
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TickOnTheWindowThread)->Arg(10)->Arg(16299);

}  // namespace
}  // namespace marvane
