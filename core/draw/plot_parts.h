#pragma once
// What the program's plots share (the calibration plot, the control charts, the
// electrode's history): the range of values an axis shows, its steps and their labels, a
// frame's outline, and fixed distances grown with a drawing's scale. A plot is laid out in
// the pixels it draws on; at scale 2 (a screen that shows the window twice enlarged, or
// about 3 on a 300 dpi page) its margins, markers and label boxes grow, its lines stay one
// pixel wide.

#include <cstdint>
#include <limits>
#include <string>

#include "draw/canvas.h"

namespace marvane {

// The values an axis must show: the smallest and largest taken (non-numbers are passed over).
struct PlotRange {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Take(double v);
  bool Empty() const { return !(low <= high); }
  // Widened by share of its span on both sides; a single value by single.
  void Pad(double share, double single);
};

// A step of 1, 2 or 5 times a power of ten giving about five intervals over span.
double NiceAxisStep(double span);

// An axis value with digits significant digits at most ("0.0001", "1.5e+04"); "0" for a
// value within a billionth of step of zero, so that a grid through zero says 0.
std::string AxisNumberText(double value, double step = 0, int digits = 4);

// A scale that is not a finite number of at least 1 draws at 1.
double PlotScale(double scale);
// A fixed distance of n pixels at scale, in whole pixels.
std::int32_t ScaledPixels(int n, double scale);

// The pixel at the shares fx of frame's width (0 its first column, 1 its last) and fy of
// its height (0 its last row, 1 its first: values grow upwards), kept within a million
// pixels of the origin so that a value far off the plot still clips.
Point PlotPixel(const Rect& frame, double fx, double fy);

// The outline of f in the current pen, on its edge pixels (columns left .. right - 1, rows
// top .. bottom - 1).
void DrawOutline(Canvas& canvas, const Rect& f);

}  // namespace marvane
