// The valve editor's preview and the valve compiler.
// Goals: one preview tick (read the fields, compile, draw the diagram) below 1 ms;
// CompileValveProgram of eight 100-character lists below 50 us.

#include <benchmark/benchmark.h>

#include <string>

#include "draw/raster_canvas.h"
#include "valves/valve_editor.h"

namespace marvane {
namespace {

// Eight lists of 100 characters: valve v opens at v - 1 s and switches every second
// after that, 50 instants each; together they need 57 events.
ValveProgram LongLists() {
  ValveProgram p = DefaultValveProgram();
  p.cycleTimeText.set("60");
  for (int v = 1; v <= kProgramValves; ++v) {
    std::string list = std::to_string(v - 1);
    while (list.size() < 99) list += ",1";
    list += ",";
    p.switchTimes[static_cast<std::size_t>(v - 1)].set(list);
  }
  return p;
}

void BM_CompileEightLongLists(benchmark::State& state) {
  const ValveProgram p = LongLists();
  CompiledValves out;
  for (auto _ : state) {
    const bool ok = CompileValveProgram(p, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out);
  }
  if (!CompileValveProgram(p, out)) state.SkipWithError("the program does not compile");
}
BENCHMARK(BM_CompileEightLongLists);

// A tick of the editor on the dialog's surface, 492 x 238 pixels.
void BM_PreviewTick(benchmark::State& state) {
  const ValveProgram p = state.range(0) ? LongLists() : DefaultValveProgram();
  ValveEditor editor(p);
  const ValveEditorFields fields = editor.OpeningFields();
  RasterCanvas canvas(492, 238);
  for (auto _ : state) {
    const bool drawn = editor.Tick(fields, canvas);
    benchmark::DoNotOptimize(drawn);
  }
  if (!editor.hasDiagram()) state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_PreviewTick)->Arg(0)->Arg(1);

}  // namespace
}  // namespace marvane
