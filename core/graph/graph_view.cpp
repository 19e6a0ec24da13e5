#include "graph/graph_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/real48.h"
#include "config/method_axes.h"

namespace marvane {

namespace {

constexpr std::int32_t kLeft = 70;
constexpr std::int32_t kTop = 100;
constexpr std::int64_t kClampY = 32000;
// Cursor positions are kept well inside 32 bits so that the arms of a cross never
// overflow; the arms are horizontal and vertical, so the pixels on the plot stay exact.
constexpr std::int64_t kMarkerLimit = std::int64_t{1} << 30;
constexpr std::size_t kMaxText = kAxisTextMax;
// The largest layout scale taken, far beyond any screen, so that the scaled distances
// stay small numbers.
constexpr double kMaxLayoutScale = 64;

COLORREF Black() { return COLORREF::Rgb(0, 0, 0); }

// RoundHalfEven, widened so that the pixel arithmetic around it cannot overflow.
std::int64_t Round(double value) { return RoundHalfEven(value); }

std::int32_t Limit(std::int64_t v, std::int64_t limit) {
  return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

// x limited to lo .. hi, the lower limit tested first (so lo wins when hi < lo).
std::int32_t ClampToRange(std::int32_t x, std::int32_t lo, std::int32_t hi) {
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

// The grid lines one way from a zero line: at anchor + sign * Round(i * step) for
// i = 1, 2, ... up to, not including, the first at or past the limit. The count is
// bounded by the first i with i * step beyond the whole plot.
template <typename DrawAt>
void GridRun(std::int64_t anchor, int sign, double step, std::int64_t limit, double extent, DrawAt drawAt) {
  if (!(step > 0) || !std::isfinite(step)) return;
  const double maxSteps = std::ceil((extent + 1) / step) + 1;
  for (double i = 1; i <= maxSteps; ++i) {
    const std::int64_t at = anchor + sign * Round(i * step);
    if (sign > 0 ? at >= limit : at <= limit) return;
    drawAt(static_cast<std::int32_t>(at));
  }
}

}  // namespace

struct GraphView::Mapping {
  std::int64_t left, right, bottom;
  double tMin, pMin, shift, timeScale, potentialScale;
};

void GraphView::SetClientSize(std::int32_t width, std::int32_t height, double layoutScale) {
  layoutScale_ = std::isfinite(layoutScale) ? std::clamp(layoutScale, 1.0, kMaxLayoutScale) : 1.0;
  plotRect_ = Rect{Scaled(kLeft), Scaled(kTop), width - Scaled(20), height - Scaled(25)};
  if (plotRect_.bottom < Scaled(80)) plotRect_.bottom = Scaled(80);
  if (plotRect_.right < Scaled(100)) plotRect_.right = Scaled(100);
}

std::int32_t GraphView::Scaled(std::int32_t distance) const {
  return static_cast<std::int32_t>(Round(distance * layoutScale_));
}

GraphView::Mapping GraphView::MappingOf(const GraphSource& s) const {
  return Mapping{plotRect_.left,      plotRect_.right,          plotRect_.bottom,
                 s.timeAxis.minValue, s.potentialAxis.minValue, s.method.potentialShift.ToDouble(),
                 timeScale_,          potentialScale_};
}

Point GraphView::PointPixel(const GraphSource& source, double t, double v) const {
  const Mapping m = MappingOf(source);
  const std::int64_t x = m.left + Round((t - m.tMin) * m.timeScale);
  const std::int64_t y = m.bottom - Round((v + m.shift - m.pMin) * m.potentialScale);
  return Point{Limit(x, kMarkerLimit), Limit(y, kMarkerLimit)};
}

double GraphView::TimeAt(std::int32_t x, const AxisRange& a) const {
  const double w = plotRect_.width();
  return RoundToReal48(a.minValue + (x - plotRect_.left) / w * (a.maxValue - a.minValue));
}

double GraphView::PotentialAt(std::int32_t y, const AxisRange& a) const {
  const double h = plotRect_.height();
  return RoundToReal48(a.minValue + (plotRect_.bottom - y) / h * (a.maxValue - a.minValue));
}

void GraphView::ClearMarkers() {
  for (Marker* m : {&marker1_, &marker2_}) {
    m->pos = Point{-1, -1};
    m->set = false;
  }
}

void GraphView::DrawGraphFrame(Canvas& c, const GraphSource& s, GraphReadouts& readouts) {
  const Rect r = plotRect_;
  const double w = r.width();
  const double h = r.height();
  const double tMin = s.timeAxis.minValue, tMax = s.timeAxis.maxValue;
  const double pMin = s.potentialAxis.minValue, pMax = s.potentialAxis.maxValue;
  timeScale_ = RoundToReal48(w / (tMax - tMin));
  potentialScale_ = RoundToReal48(h / (pMax - pMin));

  const COLORREF background = s.style.backgroundColor;
  const COLORREF mark = s.style.markColor;
  c.SetInvert(false);
  c.ClearClip();
  c.SetBackgroundColor(background);  // the gaps of dotted and dashed grid lines

  c.SetPen(Pen::Solid(Black()));
  if (toolbarStrip_) {
    const Rect& t = *toolbarStrip_;
    c.Rectangle(Rect{Scaled(t.left), Scaled(t.top), Scaled(t.right), Scaled(t.bottom)},
                c.GetSystemColor(SystemColor::ButtonFace));
  }
  c.Rectangle(r, background);

  // Zero lines, solid, only strictly inside the plot.
  std::int64_t x0 = r.left - Round(tMin * timeScale_);
  std::int64_t y0 = r.bottom + Round(pMin * potentialScale_);
  c.SetPen(Pen::Solid(mark));
  if (r.left < x0 && x0 < r.right) {
    c.MoveTo({static_cast<std::int32_t>(x0), r.top});
    c.LineTo({static_cast<std::int32_t>(x0), r.bottom});
  }
  if (r.top < y0 && y0 < r.bottom) {
    c.MoveTo({r.left, static_cast<std::int32_t>(y0)});
    c.LineTo({r.right, static_cast<std::int32_t>(y0)});
  }

  // Grid, anchored at the zero lines (at the left or top frame when a zero line lies
  // outside) and running both ways; never on the frame itself. With the plot's bottom
  // above its top there is no room for horizontal grid lines, and none are drawn.
  c.SetPen(Pen{s.style.markStyle.get(), mark});
  const double parts = s.style.axisParts.get();
  if (x0 < r.left || x0 > r.right) x0 = r.left;
  const double stepX = RoundToReal48(w / parts);
  const auto vertical = [&](std::int32_t x) {
    c.MoveTo({x, r.top});
    c.LineTo({x, r.bottom});
  };
  GridRun(x0, +1, stepX, r.right, w, vertical);
  GridRun(x0, -1, stepX, r.left, w, vertical);
  if (h > 0) {
    if (y0 < r.top || y0 > r.bottom) y0 = r.top;
    const double stepY = RoundToReal48(h / parts);
    const auto horizontal = [&](std::int32_t y) {
      c.MoveTo({r.left, y});
      c.LineTo({r.right, y});
    };
    GridRun(y0, +1, stepY, r.bottom, h, horizontal);
    GridRun(y0, -1, stepY, r.top, h, horizontal);
  }

  // Axis labels exactly as typed; the spaces wipe out the rest of a longer old label.
  const std::string spaces13(13, ' ');
  c.SetBackgroundColor(c.GetSystemColor(SystemColor::Window));
  c.SetTextColor(Black());
  const std::int32_t boxWidth = Scaled(60), boxHeight = Scaled(20), halfBox = Scaled(10), gap = Scaled(2);
  c.DrawText(s.method.timeMinText.str() + std::string(14, ' '),
             Rect{r.left, r.bottom, r.left + boxWidth, r.bottom + boxHeight}, TextAlign::Left);
  c.DrawText(spaces13 + s.method.timeMaxText.str(), Rect{r.right - boxWidth, r.bottom, r.right, r.bottom + boxHeight},
             TextAlign::Right);
  c.DrawText(spaces13 + s.method.potentialMinText.str(), Rect{0, r.bottom - halfBox, r.left - gap, r.bottom + halfBox},
             TextAlign::Right);
  c.DrawText(spaces13 + s.method.potentialMaxText.str(), Rect{0, r.top - halfBox, r.left - gap, r.top + halfBox},
             TextAlign::Right);

  readouts.ClearReadouts();
  ClearMarkers();
  overlayShown_ = false;
}

bool GraphView::MapPoint(const Mapping& m, double t, double v, Point& pixel) {
  const std::int64_t x = m.left + Round((t - m.tMin) * m.timeScale);
  if (x <= m.left || x >= m.right) return false;
  const std::int64_t y = m.bottom - Round((v + m.shift - m.pMin) * m.potentialScale);
  pixel = Point{static_cast<std::int32_t>(x), Limit(y, kClampY)};
  return true;
}

bool GraphView::Plot(Canvas& c, const Mapping& m, double t, double v, Point& pixel) {
  if (!MapPoint(m, t, v, pixel)) return false;
  if (firstPointPending_) {
    c.MoveTo(pixel);
    firstPointPending_ = false;
  } else {
    c.LineTo(pixel);
  }
  return true;
}

void GraphView::PlotPoint(Canvas& c, const GraphSource& source, double t, double v) {
  // The canvas is shared with every other drawing on the window, so the pen, the clip
  // and the start of the segment are set here for each point.
  c.SetInvert(false);
  c.SetClip(plotRect_);
  c.SetPen(curvePen_);
  if (!firstPointPending_) c.MoveTo(lastPoint_);
  Point pixel;
  if (Plot(c, MappingOf(source), t, v, pixel)) lastPoint_ = pixel;
}

void GraphView::PaintGraph(Canvas& c, const GraphSource& source, GraphReadouts& readouts) {
  firstPointPending_ = true;
  DrawGraphFrame(c, source, readouts);
  c.SetClip(plotRect_);
  c.SetPen(curvePen_);
  // The curve is mapped first and drawn as one polyline, so that the canvas sets up its
  // surface and clip once for the whole curve rather than at every segment.
  const Mapping m = MappingOf(source);
  const std::span<const double> times = source.series.times();
  const std::span<const double> potentials = source.series.potentials();
  curve_.clear();
  Point pixel;
  for (std::size_t i = 0; i < times.size(); ++i)
    if (MapPoint(m, times[i], potentials[i], pixel)) curve_.push_back(pixel);
  c.Polyline(curve_);
  if (!curve_.empty()) lastPoint_ = curve_.back();
  firstPointPending_ = true;
}

// --- Mouse ----------------------------------------------------------------------------

int GraphView::NearestPointIndex(const PointSeries& series, const AxisRange& timeAxis, std::int32_t x) const {
  const std::size_t n = series.size();
  if (n == 0) return -1;
  const auto timeOf = [&](std::int64_t k) { return series[static_cast<std::size_t>(k)].t(); };
  const std::int64_t lastIndex = static_cast<std::int64_t>(n) - 1;
  const double target = TimeAt(x, timeAxis);
  double pos = RoundToReal48(static_cast<double>(lastIndex));
  double half = pos;
  double dir = -1;
  std::int64_t k = 0;
  for (int step = 0; step < 14; ++step) {
    half = RoundToReal48(half / 2);
    pos = RoundToReal48(pos + dir * half);
    k = std::clamp<std::int64_t>(Round(pos), 0, lastIndex);
    dir = timeOf(k) < target ? +1 : -1;
  }
  const double best = std::fabs(target - timeOf(k));
  if (k > 0 && std::fabs(target - timeOf(k - 1)) < best)
    --k;
  else if (k < lastIndex && std::fabs(target - timeOf(k + 1)) < best)
    ++k;
  return static_cast<int>(k);
}

Point GraphView::MarkerPixel(const GraphSource& source, std::size_t index) const {
  const DataPoint& p = source.series[index];
  return PointPixel(source, p.t(), p.v());
}

void GraphView::BeginCrosses(Canvas& c) const {
  c.SetInvert(true);
  c.SetClip(plotRect_);
  c.SetPen(Pen::Solid(Black()));
}

void GraphView::DrawCross(Canvas& c, Point p) const {
  const std::int32_t arm = Scaled(10);
  c.MoveTo({p.x - arm, p.y});
  c.LineTo({p.x + arm, p.y});
  c.MoveTo({p.x, p.y + arm});
  c.LineTo({p.x, p.y - arm});
}

void GraphView::ToggleOverlay(Canvas& c) {
  c.SetInvert(false);
  c.ClearClip();
  c.InvertRect(bandRect_);
  overlayShown_ = !overlayShown_;
}

void GraphView::ShowPointReadouts(const GraphSource& s, GraphReadouts& readouts, int index) const {
  const DataPoint& p = s.series[static_cast<std::size_t>(index)];
  readouts.ShowTime(AxisValueText(s.timeAxis, p.t()));
  readouts.ShowPotential(AxisValueText(s.potentialAxis, p.v() + s.method.potentialShift.ToDouble()));
  readouts.ShowPointIndex(index);
}

void GraphView::LeftButtonDown(Canvas& c, const GraphSource& s, GraphReadouts& readouts, const MouseEvent& e,
                               bool idle) {
  const Point p = e.pos;
  const bool shift = e.shift, ctrl = e.ctrl;
  const Rect& r = plotRect_;
  if (!idle || s.series.empty()) return;
  if (!(r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom)) return;

  if (shift) {  // start of the zero-level line
    bandRect_ = Rect{r.left, p.y, r.right, p.y + 1};
    overlayShown_ = false;  // a line left from an earlier gesture stays until the repaint
    ToggleOverlay(c);
    return;
  }
  if (ctrl && marker1_.set) {
    marker2_.index = NearestPointIndex(s.series, s.timeAxis, p.x);
    ShowCharge(c, s, readouts, marker1_.index, marker2_.index);
    return;
  }
  marker1_.index = NearestPointIndex(s.series, s.timeAxis, p.x);
  BeginCrosses(c);
  if (marker1_.set) DrawCross(c, marker1_.pos);  // erases it
  if (marker2_.set) DrawCross(c, marker2_.pos);
  marker1_.pos = MarkerPixel(s, static_cast<std::size_t>(marker1_.index));
  DrawCross(c, marker1_.pos);
  c.SetInvert(false);
  ShowPointReadouts(s, readouts, marker1_.index);
  readouts.ClearCharge();
  marker1_.set = true;
  marker2_.set = false;
}

void GraphView::ShowCharge(Canvas& c, const GraphSource& s, GraphReadouts& readouts, int i1, int i2) {
  const auto n = static_cast<std::int64_t>(s.series.size());
  if (i1 < 0 || i2 < 0 || i1 >= n || i2 >= n) return;
  BeginCrosses(c);
  if (marker2_.set) DrawCross(c, marker2_.pos);
  marker2_.pos = MarkerPixel(s, static_cast<std::size_t>(i2));
  DrawCross(c, marker2_.pos);
  c.SetInvert(false);
  ShowPointReadouts(s, readouts, i2);
  marker2_.set = true;
  readouts.ShowCharge(ChargeText(s.series, static_cast<std::size_t>(i1), static_cast<std::size_t>(i2),
                                 s.method.potentialShift.ToDouble()));
}

void GraphView::MouseMove(Canvas& c, const MouseEvent& e, bool idle) {
  const Point p = e.pos;
  const bool leftButton = e.leftButton, rightButton = e.rightButton, shift = e.shift;
  if (!idle) return;
  const Rect& r = plotRect_;
  if (rightButton) {
    if (!bandActive_) return;
    if (overlayShown_) ToggleOverlay(c);
    bandRect_.right = ClampToRange(p.x, r.left, r.right);
    bandRect_.bottom = ClampToRange(p.y, r.top, r.bottom);
    ToggleOverlay(c);
  }
  if (leftButton && shift) {
    if (overlayShown_) ToggleOverlay(c);
    bandRect_ = Rect{r.left, p.y, r.right, p.y + 1};
    if (r.top < p.y && p.y + 1 < r.bottom) ToggleOverlay(c);
  }
}

GraphRequest GraphView::LeftButtonUp(const MouseEvent& e, const AxisRange& potentialAxis, MethodRecord& method) {
  if (!e.shift) return {};
  const Point p = e.pos;
  const Rect& r = plotRect_;
  // With no plot height there is no level to read; the graph is only repainted.
  if (p.x <= r.left || p.x >= r.right || r.height() == 0) return GraphRequest{.repaint = true};
  const double f = RoundToReal48(static_cast<double>(p.y - r.top) / r.height());
  const double pMin = potentialAxis.minValue, pMax = potentialAxis.maxValue;
  const double level = RoundToReal48(pMax - f * (pMax - pMin));
  method.potentialShift = Real48::Saturating(method.potentialShift.ToDouble() - level);
  return GraphRequest{.storeMethod = true, .repaint = true};
}

void GraphView::RightButtonDown(Canvas& c, const MouseEvent& e, bool idle) {
  const Point p = e.pos;
  if (!idle) return;
  const Rect& r = plotRect_;
  bandRect_ = Rect{std::max(p.x, r.left), std::max(p.y, r.top), std::min(p.x, r.right), std::min(p.y, r.bottom)};
  bandActive_ = true;
  overlayShown_ = false;  // a line left from an earlier gesture stays until the repaint
  ToggleOverlay(c);
}

GraphRequest GraphView::RightButtonUp(Canvas& c, bool idle, MethodRecord& method, AxisRange& timeAxis,
                                      AxisRange& potentialAxis) {
  if (!idle || !bandActive_) return {};
  bandActive_ = false;
  const Rect b = bandRect_;
  if (b.left == b.right || b.top == b.bottom) return {};

  const double t1 = TimeAt(b.left, timeAxis), t2 = TimeAt(b.right, timeAxis);
  const double p1 = PotentialAt(b.bottom, potentialAxis), p2 = PotentialAt(b.top, potentialAxis);
  const std::string texts[4] = {FixedText(t1 / timeAxis.unitFactor, 0, timeAxis.decimals), AxisValueText(timeAxis, t2),
                                FixedText(p1 / potentialAxis.unitFactor, 0, potentialAxis.decimals),
                                AxisValueText(potentialAxis, p2)};
  // Texts that do not fit the method's fields, or a plot without height (no potential
  // belongs to a row then), refuse the zoom: the band goes, the view stays.
  const bool fits =
      std::all_of(std::begin(texts), std::end(texts), [](const std::string& t) { return t.size() <= kMaxText; });
  if (!fits || plotRect_.height() == 0) {
    if (overlayShown_) ToggleOverlay(c);
    return {};
  }

  TextField<21>* fields[4] = {&method.timeMinText, &method.timeMaxText, &method.potentialMinText,
                              &method.potentialMaxText};
  if (!zoomed_) {
    for (std::size_t i = 0; i < 4; ++i) savedAxisTexts_[i] = *fields[i];
    zoomed_ = true;
  }
  for (std::size_t i = 0; i < 4; ++i) fields[i]->set(texts[i]);
  // A refused text keeps the range in force; the labels show the texts anyway.
  ParseMethodAxes(method, timeAxis, potentialAxis);
  return GraphRequest{.repaint = true};
}

GraphRequest GraphView::LeftDoubleClick(const MouseEvent& e) const {
  const Point p = e.pos;
  const Rect& r = plotRect_;
  GraphRequest request;
  if (p.x < r.left && r.top <= p.y && p.y <= r.bottom)
    request.openDialog = AxisDialog::Potential;
  else if (r.left <= p.x && p.x <= r.right && p.y >= r.bottom)
    request.openDialog = AxisDialog::Time;
  if (p.x <= r.right && p.y >= r.top) request.restoreZoom = request.repaint = true;
  return request;
}

void GraphView::RestoreZoom(MethodRecord& method, AxisRange& timeAxis, AxisRange& potentialAxis) {
  if (!zoomed_) return;
  method.timeMinText = savedAxisTexts_[0];
  method.timeMaxText = savedAxisTexts_[1];
  method.potentialMinText = savedAxisTexts_[2];
  method.potentialMaxText = savedAxisTexts_[3];
  ParseMethodAxes(method, timeAxis, potentialAxis);
  zoomed_ = false;
}

void GraphView::EndZoomForRun(MethodRecord& method, AxisRange& timeAxis) {
  method.timeMinText.set("0");
  if (zoomed_) method.timeMaxText = savedAxisTexts_[1];
  ParseMethodTimeAxis(method, timeAxis);
  zoomed_ = false;
}

// --- Charge and preview ---------------------------------------------------------------

std::string ChargeText(const PointSeries& series, std::size_t i1, std::size_t i2, double potentialShift) {
  struct UnitRow {
    double divisor;
    const char* unit;
  };
  static const UnitRow kRows[3] = {{1.0, " Vs"}, {RoundToReal48(0.001), " mVs"}, {RoundToReal48(0.000001), " uVs"}};
  const std::size_t lo = std::min(i1, i2), hi = std::max(i1, i2);
  double s = 0;
  for (std::size_t k = lo; k < hi && k + 1 < series.size(); ++k) {
    const DataPoint& a = series[k];
    const DataPoint& b = series[k + 1];
    s = RoundToReal48(s + (b.t() - a.t()) * (a.v() + b.v() + 2 * potentialShift) / 2);
  }
  std::size_t row = 0;
  while (row < 2 && kRows[row].divisor > std::fabs(s)) ++row;
  s = RoundToReal48(s / kRows[row].divisor);
  int decimals = 3;
  if (std::fabs(s) > 10) decimals = 2;
  if (std::fabs(s) > 100) decimals = 1;
  return "Charge  " + FixedText(s, 0, decimals) + kRows[row].unit;
}

}  // namespace marvane
