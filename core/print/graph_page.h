#pragma once
// The graph printout: one page with a black frame, the program's title at the top, a
// block of sixteen lines that describe the measurement, and the potential-time curve in
// the lower half of the frame with tick marks and zero lines. It is drawn by rules of its
// own, not those of the screen graph: ten steps per axis, short ticks instead of grid
// lines, no axis labels (the axis texts are printed as header lines).
//
// All coordinates are device pixels of the page; a div b truncates towards zero. The
// frame (L, T, R, B) is split into a title band T .. yh = T + (B - T) div 12, the header
// block, and the graph area ym = (T + B) div 2 .. B across the whole width.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "data/point_series.h"
#include "draw/canvas.h"
#include "print/page_canvas.h"
#include "print/page_setup.h"
#include "units/value_text.h"

namespace marvane {

inline constexpr const char* kPrintTitle = "Marvane";

// What the graph page shows, as the main window holds it.
struct GraphPrintout {
  const DisplaySettings& display;  // page settings and colours
  const MethodRecord& method;      // description, shift, damping, period, axis texts
  const AxisRange& timeAxis;       // Tmin, Tmax
  const AxisRange& potentialAxis;  // Pmin, Pmax, unit and decimals of the shift
  const PointSeries& series;
  std::string_view fileName;  // of the data file; its folder, if any, is not printed
  bool untitled = true;       // the data has no file
};

// The split of a frame.
struct GraphPageLayout {
  Rect frame;
  std::int32_t titleBottom = 0;  // yh
  std::int32_t graphTop = 0;     // ym
  Rect graphArea() const { return Rect{frame.left, graphTop, frame.right, frame.bottom}; }
};
GraphPageLayout LayoutGraphPage(const Rect& frame);

// Header line i (0 .. 15): "File:", "Date:", "Time:", "Name:", "Operator: ", six comment
// lines, "Potential shift: ", "Damping:  ", "Period:   ", "X Axis:   ", "Y Axis:   ".
std::string HeaderLine(const GraphPrintout& page, int i);

// The frame, the two dividing lines, the zero lines inside the ranges and the ticks, in
// one black solid pen.
void PrintFrame(PageCanvas& canvas, const GraphPrintout& page, const Rect& frame);
// The title centred in the title band, then the sixteen header lines at lines 5 to 20 of
// 46 equal lines of the frame, in font and printTextColor, clipped to the frame.
void PrintHeader(PageCanvas& canvas, const GraphPrintout& page, const Rect& frame, const LOGFONT& font);
// The curve in printLineColor, clipped to the graph area. Coordinates are kept within
// kPageCoordinateLimit by cutting each segment at that box, so points far outside the
// axis ranges never reach the device as out-of-range numbers.
void PrintCurve(PageCanvas& canvas, const GraphPrintout& page, const Rect& frame);

// The whole page on canvas: frame, header and curve, or the curve alone (the print
// range Selection). The canvas is left with no clip.
void DrawGraphPage(PageCanvas& canvas, const GraphPrintout& page, bool curveOnly);

}  // namespace marvane
