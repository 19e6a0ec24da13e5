#include "valves/valve_diagram.h"

#include "common/real48.h"

namespace marvane {

std::int32_t ValveDiagramX(double time, double cycleTime) {
  const double offset = time * kValveDiagramCycleWidth / cycleTime;
  // Every line of the diagram is horizontal or vertical, so holding x to the box's
  // columns changes no pixel inside it; it keeps far events from overflowing.
  if (!(offset > 0)) return kValveDiagramBox.left;
  if (offset >= kValveDiagramBox.width()) return kValveDiagramBox.right;
  return kValveDiagramBox.left + RoundHalfEven(offset);
}

std::int32_t ValveDiagramY(int row, bool open) {
  return 60 + kValveDiagramRowStep * row - (open ? kValveDiagramRise : 0);
}

void DrawValveDiagram(Canvas& c, const CompiledValves& valves) {
  c.SetInvert(false);
  c.ClearClip();
  c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
  c.Rectangle(kValveDiagramBox, COLORREF::Rgb(128, 255, 255));
  c.SetClip(kValveDiagramBox);
  c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 255)));

  const auto& e = valves.schedule.entries;
  const int n = ScheduleEventCount(valves.schedule);
  const std::int32_t cycleEnd = ValveDiagramX(valves.cycleTime, valves.cycleTime);
  for (int row = 0; row < kValveDiagramRows; ++row) {
    const auto bit = static_cast<std::uint8_t>(1u << row);
    c.MoveTo(Point{kValveDiagramBox.left, ValveDiagramY(row, (e[1].openMask & bit) != 0)});
    for (int k = 1; k <= n; ++k) {
      const std::int32_t y = ValveDiagramY(row, (e[static_cast<std::size_t>(k)].openMask & bit) != 0);
      c.LineTo(Point{ValveDiagramX(e[static_cast<std::size_t>(k)].time, valves.cycleTime), y});
      const std::int32_t next =
          k < n ? ValveDiagramX(e[static_cast<std::size_t>(k + 1)].time, valves.cycleTime) : cycleEnd;
      c.LineTo(Point{next, y});
    }
  }
  c.ClearClip();
}

}  // namespace marvane
