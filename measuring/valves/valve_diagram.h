#pragma once
// The timing diagram of the valve editor: one cycle of valves 1 to 4 as square waves,
// drawn in pixels of the dialog's client area.

#include <cstdint>

#include "draw/canvas.h"
#include "schedule/valve_program.h"

namespace marvane {

// The light cyan box the diagram lives in; the waves are clipped to it.
inline constexpr Rect kValveDiagramBox{290, 38, 470, 145};
inline constexpr std::int32_t kValveDiagramCycleWidth = 180;  // pixels per cycle
inline constexpr std::int32_t kValveDiagramRowStep = 26;      // pixels between two valves
inline constexpr std::int32_t kValveDiagramRise = 12;         // pixels an open valve stands higher
inline constexpr int kValveDiagramRows = 4;                   // valves 1 .. 4

// x of an instant: 290 + t * 180 / cycle time, rounded to the nearest pixel, held to
// the box's columns 290 .. 470.
std::int32_t ValveDiagramX(double time, double cycleTime);
// y of valve row 0 .. 3 closed (open = false) or open.
std::int32_t ValveDiagramY(int row, bool open);

// Draws the box and the waves of the events of valves (entries 1 .. last event) over
// one cycle. Events at or past the cycle time fall outside the box and are clipped.
void DrawValveDiagram(Canvas& canvas, const CompiledValves& valves);

}  // namespace marvane
