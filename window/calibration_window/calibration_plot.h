#pragma once
// The calibration's plot: peak height against log10 of the concentration, with every
// standard's peak heights as squares, the fitted curve, and each sample placed on the
// curve at its concentration (a cross) with its 95 % interval as a bar. Under it, once
// the fit stands, a strip of the standards' residuals (each peak's height minus the
// curve's, in mV) on the same log10 c axis around a zero line, symmetric about zero.

#include <optional>

#include "calibration/calibration.h"
#include "draw/canvas.h"

namespace marvane {

inline const COLORREF kPlotStandardColor = COLORREF::Rgb(0, 0, 192);
inline const COLORREF kPlotCurveColor = COLORREF::Rgb(192, 0, 0);
inline const COLORREF kPlotSampleColor = COLORREF::Rgb(0, 128, 0);

// Where the plot's values land: the frame inside the area (room left for the labels)
// and the ranges shown, x = log10(c) and h in mV.
struct CalibrationPlotLayout {
  Rect frame;
  double xMin = 0, xMax = 1;
  double hMin = 0, hMax = 1;
  bool hasData = false;  // a standard with heights or a placed sample to show
  // The residual strip under the frame, shown from -residualMax to +residualMax mV.
  bool hasResiduals = false;
  Rect residualFrame;
  double residualMax = 1;

  // The pixel of a value; x grows to the right, h upwards.
  Point At(double x, double h) const;
  // The pixel of a residual r (mV) at x in the strip.
  Point ResidualAt(double x, double r) const;
};

CalibrationPlotLayout LayOutCalibrationPlot(const Rect& area, const Calibration& calibration,
                                            const CalibrationResult& result, double scale = 1);

// Draws the plot into area: white background, frame, ticks and labels, then the
// standards, the curve (when the fit stands) and the samples. scale multiplies every
// margin, label box and marker, each rounded to whole pixels (a page at 300 dpi draws
// with about 3 for the screen's 1, a screen that shows the window twice enlarged with
// 2); lines stay one pixel wide.
void DrawCalibrationPlot(Canvas& canvas, const Rect& area, const Calibration& calibration,
                         const CalibrationResult& result, double scale = 1);

}  // namespace marvane
