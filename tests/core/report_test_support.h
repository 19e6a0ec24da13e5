#pragma once
// What the main window holds for the Report dialog, for the tests of its logic and of its
// Qt face: the default method and display settings, the default axes (0 .. 100 s with 1
// decimal, -1 .. 1 V with 3) and a series with one peak of 0.15 V at 2 s between zeros,
// at t = 0 .. 4 s. At the default cut-off of 10 % the peak lies above Hi (0.12 V); at
// 13 % (0.156 V) it is gone. Its area over any window is 0.075 V s on each side.

#include "report/report_dialog_logic.h"

namespace marvane::test {

struct ReportWindow {
  ReportWindow() {
    ParseTimeRange("0", "100 s", timeAxis);
    ParsePotentialRange("-1", "1 V", potentialAxis);
    for (double v : {0.0, 0.0, 0.15, 0.0, 0.0}) series.Append(DataPoint::Make(static_cast<double>(series.size()), v));
  }
  ReportInputs Inputs() { return {series, method, timeAxis, potentialAxis, display}; }

  PointSeries series;
  MethodRecord method = DefaultMethodRecord();
  AxisRange timeAxis;
  AxisRange potentialAxis;
  DisplaySettings display = DefaultDisplaySettings();
};

}  // namespace marvane::test
