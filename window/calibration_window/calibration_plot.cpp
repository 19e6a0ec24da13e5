#include "calibration_window/calibration_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calibration/calibration_fit.h"
#include "draw/plot_parts.h"

namespace marvane {

namespace {

constexpr int kCurveSegments = 120;

const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);
const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);
const COLORREF kGrid = COLORREF::Rgb(208, 208, 208);

// A fixed distance of n pixels at the scale, in whole pixels.
int Px(int n, double scale) { return ScaledPixels(n, scale); }

void Marker(Canvas& canvas, Point p, bool cross, double scale) {
  // At scale 1 the half size is 3. The far ends below go one pixel further, which keeps the marker
  // even about its point where a line stops short of its end pixel and a rectangle short of its
  // right and bottom edges.
  const int kMarker = Px(3, scale);  // half the size of a marker
  if (cross) {
    canvas.MoveTo({p.x - kMarker, p.y - kMarker});
    canvas.LineTo({p.x + kMarker + 1, p.y + kMarker + 1});
    canvas.MoveTo({p.x - kMarker, p.y + kMarker});
    canvas.LineTo({p.x + kMarker + 1, p.y - kMarker - 1});
  } else {
    canvas.Rectangle({p.x - kMarker, p.y - kMarker, p.x + kMarker + 1, p.y + kMarker + 1}, kPlotStandardColor);
  }
}

// The residual strip: its zero line, its range on the left, its frame and every
// standard's peak residuals as squares.
void DrawResiduals(Canvas& canvas, const CalibrationPlotLayout& layout, const Calibration& calibration,
                   const CalibrationResult& result, double scale, int textHeight) {
  const Rect& r = layout.residualFrame;
  canvas.SetPen(Pen::Solid(kGrid));
  const int zero = layout.ResidualAt(layout.xMin, 0).y;
  canvas.MoveTo({r.left, zero});
  canvas.LineTo({r.right, zero});
  const int labelLeft = r.left - Px(56, scale);
  canvas.DrawText("res", {labelLeft, zero - textHeight / 2, r.left - Px(4, scale), zero + textHeight / 2},
                  TextAlign::Right);
  canvas.DrawText("+" + AxisNumberText(layout.residualMax),
                  {labelLeft, r.top, r.left - Px(4, scale), r.top + textHeight}, TextAlign::Right);
  canvas.DrawText("-" + AxisNumberText(layout.residualMax),
                  {labelLeft, r.bottom - textHeight, r.left - Px(4, scale), r.bottom}, TextAlign::Right);
  canvas.SetPen(Pen::Solid(kBlack));
  DrawOutline(canvas, r);
  canvas.SetClip(r);
  canvas.SetPen(Pen::Solid(kPlotStandardColor));
  for (const StandardRow& row : result.standards) {
    if (!(row.concentration > 0) || row.entry >= calibration.entries.size()) continue;
    for (double v : row.peakResiduals)
      if (std::isfinite(v)) Marker(canvas, layout.ResidualAt(std::log10(row.concentration), v), false, scale);
  }
  canvas.ClearClip();
}

}  // namespace

Point CalibrationPlotLayout::At(double x, double h) const {
  return PlotPixel(frame, (x - xMin) / (xMax - xMin), (h - hMin) / (hMax - hMin));
}

Point CalibrationPlotLayout::ResidualAt(double x, double r) const {
  return PlotPixel(residualFrame, (x - xMin) / (xMax - xMin), (r + residualMax) / (2 * residualMax));
}

CalibrationPlotLayout LayOutCalibrationPlot(const Rect& area, const Calibration& calibration,
                                            const CalibrationResult& result, double scale) {
  scale = PlotScale(scale);
  const int kLeftMargin = Px(56, scale), kTopMargin = Px(18, scale), kRightMargin = Px(12, scale);
  const int kBottomMargin = Px(34, scale);
  CalibrationPlotLayout layout;
  const Rect a = area.Normalized();
  layout.frame = {a.left + kLeftMargin, a.top + kTopMargin, std::max(a.left + kLeftMargin + 2, a.right - kRightMargin),
                  std::max(a.top + kTopMargin + 2, a.bottom - kBottomMargin)};
  PlotRange x;
  PlotRange h;
  for (const CalibrationEntry& e : calibration.entries) {
    if (e.role != CalibrationRole::Standard || !(e.concentration > 0) || e.heights.empty()) continue;
    x.Take(std::log10(e.concentration));
    for (double v : e.heights) h.Take(v);
  }
  if (result.ok) {
    for (const SampleRow& s : result.samples) {
      if (!(s.concentration > 0)) continue;
      x.Take(std::log10(s.concentration));
      h.Take(s.meanHeight);
    }
  }
  layout.hasData = !x.Empty() && !h.Empty();
  if (!layout.hasData) return layout;
  if (result.ok) {
    // The curve over the range shown reaches beyond the points.
    for (int i = 0; i <= 8; ++i) h.Take(HeightAtLog(result, x.low + (x.high - x.low) * i / 8));
  }
  x.Pad(0.08, 0.5);
  h.Pad(0.08, 5.0);
  // The residual strip takes a quarter of the frame's height, when that leaves room.
  double largest = 0;
  if (result.ok) {
    for (const StandardRow& row : result.standards)
      for (double r : row.peakResiduals)
        if (std::isfinite(r)) largest = std::max(largest, std::fabs(r));
  }
  const int strip = layout.frame.height() / 4;
  if (result.ok && !result.standards.empty() && strip >= Px(12, scale)) {
    const int gap = Px(6, scale);
    layout.hasResiduals = true;
    layout.residualFrame = {layout.frame.left, layout.frame.bottom - strip, layout.frame.right, layout.frame.bottom};
    layout.frame.bottom -= strip + gap;
    // Some room above the largest residual; a fit through every point still shows a strip.
    layout.residualMax = largest > 0 ? largest * 1.25 : 1.0;
  }
  layout.xMin = x.low;
  layout.xMax = x.high;
  layout.hMin = h.low;
  layout.hMax = h.high;
  return layout;
}

void DrawCalibrationPlot(Canvas& canvas, const Rect& area, const Calibration& calibration,
                         const CalibrationResult& result, double scale) {
  scale = PlotScale(scale);
  const int kTextHeight = Px(14, scale);
  const Rect a = area.Normalized();
  canvas.ClearClip();
  canvas.SetPen(Pen{PS_NULL, kWhite});
  canvas.Rectangle({a.left, a.top, a.right + 1, a.bottom + 1}, kWhite);
  canvas.SetBackgroundColor(kWhite);
  canvas.SetTextColor(kBlack);
  const CalibrationPlotLayout layout = LayOutCalibrationPlot(a, calibration, result, scale);
  const Rect& f = layout.frame;
  const std::string unit = calibration.concentrationUnit.empty() ? "" : " [" + calibration.concentrationUnit + "]";
  if (!layout.hasData) {
    canvas.SetPen(Pen::Solid(kBlack));
    canvas.Rectangle(f, kWhite);
    canvas.DrawText("No standards with peak heights yet", f, TextAlign::Center);
    return;
  }

  // Grid and labels: whole decades on x (or the two ends when none falls inside), steps
  // of 1, 2 or 5 on h.
  canvas.SetPen(Pen::Solid(kGrid));
  std::vector<double> xTicks;
  for (double d = std::ceil(layout.xMin); d <= layout.xMax && xTicks.size() < 40; d += 1) xTicks.push_back(d);
  if (xTicks.empty()) xTicks = {layout.xMin, layout.xMax};
  // The x axis's labels stand under the residual strip when there is one.
  const int axisBottom = layout.hasResiduals ? layout.residualFrame.bottom : f.bottom;
  for (double d : xTicks) {
    const Point p = layout.At(d, layout.hMin);
    canvas.MoveTo({p.x, f.top});
    canvas.LineTo({p.x, f.bottom});
    if (layout.hasResiduals) {
      canvas.MoveTo({p.x, layout.residualFrame.top});
      canvas.LineTo({p.x, layout.residualFrame.bottom});
    }
    canvas.DrawText(
        AxisNumberText(d),
        {p.x - Px(30, scale), axisBottom + Px(2, scale), p.x + Px(30, scale), axisBottom + Px(2, scale) + kTextHeight},
        TextAlign::Center);
  }
  const double step = NiceAxisStep(layout.hMax - layout.hMin);
  for (double v = std::ceil(layout.hMin / step) * step; v <= layout.hMax; v += step) {
    const Point p = layout.At(layout.xMin, v);
    canvas.MoveTo({f.left, p.y});
    canvas.LineTo({f.right, p.y});
    canvas.DrawText(AxisNumberText(v, step),
                    {a.left, p.y - kTextHeight / 2, f.left - Px(4, scale), p.y + kTextHeight / 2}, TextAlign::Right);
  }
  canvas.DrawText("log10 c" + unit, {f.left, axisBottom + Px(2, scale) + kTextHeight, f.right, a.bottom},
                  TextAlign::Center);
  canvas.DrawText("h [mV]", {a.left, a.top, f.left + Px(80, scale), a.top + kTextHeight}, TextAlign::Left);
  canvas.SetPen(Pen::Solid(kBlack));
  DrawOutline(canvas, f);

  canvas.SetClip(f);
  if (result.ok) {
    canvas.SetPen(Pen::Solid(kPlotCurveColor));
    bool drawing = false;
    for (int i = 0; i <= kCurveSegments; ++i) {
      const double x = layout.xMin + (layout.xMax - layout.xMin) * i / kCurveSegments;
      const double h = HeightAtLog(result, x);
      if (!std::isfinite(h)) {
        drawing = false;
        continue;
      }
      const Point p = layout.At(x, h);
      if (drawing) {
        canvas.LineTo(p);
      } else {
        canvas.MoveTo(p);
      }
      drawing = true;
    }
  }
  canvas.SetPen(Pen::Solid(kPlotStandardColor));
  for (const CalibrationEntry& e : calibration.entries) {
    if (e.role != CalibrationRole::Standard || !(e.concentration > 0)) continue;
    for (double v : e.heights) Marker(canvas, layout.At(std::log10(e.concentration), v), false, scale);
  }
  if (result.ok) {
    canvas.SetPen(Pen::Solid(kPlotSampleColor));
    for (const SampleRow& s : result.samples) {
      if (!(s.concentration > 0)) continue;
      const Point p = layout.At(std::log10(s.concentration), s.meanHeight);
      if (s.low > 0 && s.high > 0) {
        canvas.MoveTo({layout.At(std::log10(s.low), s.meanHeight).x, p.y});
        canvas.LineTo({layout.At(std::log10(s.high), s.meanHeight).x + 1, p.y});
      }
      Marker(canvas, p, true, scale);
    }
  }
  canvas.ClearClip();
  if (layout.hasResiduals) DrawResiduals(canvas, layout, calibration, result, scale, kTextHeight);
}

}  // namespace marvane
