#pragma once
// The results window's charts, drawn as the calibration plot is (white background, black
// frame, grey grid, labels in fixed boxes; at scale s the margins, markers and boxes grow,
// the lines stay one pixel wide):
// - the Shewhart chart of a check standard: recovery against time, the centre line, the
//   warning limits (+-2 s, dashed) and the action limits (+-3 s), the points joined in the
//   order measured, each coloured by what it breaks (in control, the 1-2s warning, a
//   rejecting rule) and the rules it breaks named above it;
// - the electrode's history: the slope in percent of Nernst's (with the lab's limit), the
//   limit of detection (on a log scale) and the baseline level against time, one panel
//   each over one time axis.

#include <cstdint>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "results/control_chart.h"

namespace marvane {

inline const COLORREF kChartInControlColor = COLORREF::Rgb(0, 0, 160);
inline const COLORREF kChartWarningColor = COLORREF::Rgb(224, 128, 0);
inline const COLORREF kChartRejectColor = COLORREF::Rgb(208, 0, 0);
inline const COLORREF kChartCentreColor = COLORREF::Rgb(0, 128, 0);
inline const COLORREF kChartJoinColor = COLORREF::Rgb(160, 160, 160);

// Where a chart's values land: x is the time (seconds since 1970, UTC), y the value.
struct TimePlotFrame {
  Rect frame;
  double tMin = 0, tMax = 1;
  double yMin = 0, yMax = 1;
  Point At(double t, double y) const;
};

// The control chart's frame in area at scale; yMin .. yMax holds the action limits and
// every point.
TimePlotFrame LayOutControlChart(const Rect& area, const ControlChart& chart, double scale = 1);

// The colour of point i: rejecting rule, else the warning, else in control.
COLORREF ChartPointColor(const ControlChart& chart, std::size_t point);

// The chart, or its error (as the window words it) in the frame when it has none.
void DrawControlChart(Canvas& canvas, const Rect& area, const ControlChart& chart, double scale = 1);

// The list under the chart: its limits, then a line a point that breaks a rule, in the
// order measured: "2027-01-03T17:27:41+01:00  Week 3, row 5: 104.8 %  1-3s, reject".
std::vector<std::string> ChartRuleLines(const ControlChart& chart);

// The electrode's panels in area: the slope's, the limit of detection's and the
// baseline's frames, top down, over one time range.
struct ElectrodePlotLayout {
  TimePlotFrame slope;
  TimePlotFrame lod;  // y is log10 of the limit of detection
  TimePlotFrame baseline;
  bool hasData = false;
};
ElectrodePlotLayout LayOutElectrodeHistory(const Rect& area, const ElectrodeHistory& history, double limitPercent,
                                           double scale = 1);

// limitPercent: the lab's slope limit, drawn as a dashed line; a slope under it is drawn
// in the rejecting colour.
void DrawElectrodeHistory(Canvas& canvas, const Rect& area, const ElectrodeHistory& history, double limitPercent,
                          double scale = 1);

// The lines under the electrode's chart: the last slope and the fall over the last
// calibrations, then each warning.
std::vector<std::string> ElectrodeLines(const ElectrodeHistory& history, double limitPercent);

}  // namespace marvane
