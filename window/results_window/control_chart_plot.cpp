#include "results_window/control_chart_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "draw/plot_parts.h"
#include "results/store_time.h"
#include "units/value_text.h"

namespace marvane {

namespace {

const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);
const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);
const COLORREF kGrid = COLORREF::Rgb(208, 208, 208);

constexpr int kLeftMargin = 56, kRightMargin = 92, kTopMargin = 20, kBottomMargin = 34;
constexpr int kTextHeight = 14;
constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;

int Px(int n, double scale) { return ScaledPixels(n, scale); }

std::string Fixed(double value, int decimals) { return std::isfinite(value) ? FixedText(value, 0, decimals) : "-"; }

// The frame inside area with the charts' margins, never narrower or lower than 2 pixels.
Rect FrameIn(const Rect& area, double scale) {
  const Rect a = area.Normalized();
  const int left = a.left + Px(kLeftMargin, scale);
  const int top = a.top + Px(kTopMargin, scale);
  return {left, top, std::max(left + 2, a.right - Px(kRightMargin, scale)),
          std::max(top + 2, a.bottom - Px(kBottomMargin, scale))};
}

// The time range of the points, an hour either side of a single time.
void TimeRange(TimePlotFrame& f, const PlotRange& t) {
  PlotRange padded = t;
  padded.Pad(0.04, static_cast<double>(kHour));
  f.tMin = padded.low;
  f.tMax = padded.high;
}

void ValueRange(TimePlotFrame& f, PlotRange y, double single) {
  if (y.Empty()) y = PlotRange{0, 1};
  y.Pad(0.08, single);
  f.yMin = y.low;
  f.yMax = y.high;
}

// The steps of a time axis, the shortest that gives at most six intervals.
std::int64_t TimeStep(double span) {
  static constexpr std::array<std::int64_t, 16> kSteps = {
      60,   300,      900,      1800,      kHour,     3 * kHour, 6 * kHour,  12 * kHour,
      kDay, 2 * kDay, 7 * kDay, 14 * kDay, 30 * kDay, 91 * kDay, 182 * kDay, 365 * kDay};
  for (std::int64_t step : kSteps)
    if (span / static_cast<double>(step) <= 6) return step;
  return static_cast<std::int64_t>(std::ceil(span / 6 / static_cast<double>(365 * kDay))) * 365 * kDay;
}

// The time grid under frames (every one of them) and its labels under the last: whole steps
// of the lab's local time (offsetMinutes), dates for steps of a day or more, else the day
// and the time.
void DrawTimeAxis(Canvas& canvas, const std::vector<const TimePlotFrame*>& frames, int offsetMinutes, double scale,
                  const Rect& area) {
  const TimePlotFrame& bottom = *frames.back();
  const std::int64_t step = TimeStep(bottom.tMax - bottom.tMin);
  const std::int64_t offset = std::int64_t{offsetMinutes} * 60;
  const std::int64_t first =
      static_cast<std::int64_t>(std::ceil((bottom.tMin + static_cast<double>(offset)) / static_cast<double>(step)));
  const int textHeight = Px(kTextHeight, scale);
  canvas.SetPen(Pen::Solid(kGrid));
  for (std::int64_t k = first; static_cast<double>(k * step - offset) <= bottom.tMax && k < first + 40; ++k) {
    const std::int64_t t = k * step - offset;
    for (const TimePlotFrame* f : frames) {
      const int x = f->At(static_cast<double>(t), f->yMin).x;
      canvas.MoveTo({x, f->frame.top});
      canvas.LineTo({x, f->frame.bottom});
    }
    const std::string text = StoreTimeText(StoreTime{t, offsetMinutes});
    const std::string label = step >= kDay ? text.substr(0, 10) : text.substr(5, 5) + " " + text.substr(11, 5);
    const int x = bottom.At(static_cast<double>(t), bottom.yMin).x;
    const int y = bottom.frame.bottom + Px(2, scale);
    canvas.DrawText(label, {x - Px(42, scale), y, x + Px(42, scale), y + textHeight}, TextAlign::Center);
  }
  canvas.DrawText("Time",
                  {bottom.frame.left, bottom.frame.bottom + Px(2, scale) + textHeight, bottom.frame.right,
                   std::max(area.bottom, bottom.frame.bottom + Px(2, scale) + 2 * textHeight)},
                  TextAlign::Center);
}

// The value grid of f and its labels on the left, in steps of 1, 2 or 5; label gives a
// grid value's text.
template <class Label>
void DrawValueAxis(Canvas& canvas, const TimePlotFrame& f, double scale, int areaLeft, Label label) {
  const int textHeight = Px(kTextHeight, scale);
  const double step = NiceAxisStep(f.yMax - f.yMin);
  canvas.SetPen(Pen::Solid(kGrid));
  for (double v = std::ceil(f.yMin / step) * step; v <= f.yMax; v += step) {
    const int y = f.At(f.tMin, v).y;
    canvas.MoveTo({f.frame.left, y});
    canvas.LineTo({f.frame.right, y});
    canvas.DrawText(label(v, step), {areaLeft, y - textHeight / 2, f.frame.left - Px(4, scale), y + textHeight / 2},
                    TextAlign::Right);
  }
}

// A horizontal line across f at value y in pen, with its label right of the frame.
void LimitLine(Canvas& canvas, const TimePlotFrame& f, double y, const Pen& pen, const std::string& label,
               double scale) {
  if (!(y >= f.yMin && y <= f.yMax)) return;
  const int py = f.At(f.tMin, y).y;
  canvas.SetPen(pen);
  canvas.MoveTo({f.frame.left, py});
  canvas.LineTo({f.frame.right, py});
  if (label.empty()) return;
  const int textHeight = Px(kTextHeight, scale);
  canvas.SetTextColor(pen.color);
  canvas.DrawText(
      label,
      {f.frame.right + Px(4, scale), py - textHeight / 2, f.frame.right + Px(kRightMargin, scale), py + textHeight / 2},
      TextAlign::Left);
  canvas.SetTextColor(kBlack);
}

void Marker(Canvas& canvas, Point p, COLORREF color, double scale) {
  const int half = Px(2, scale);
  canvas.SetPen(Pen::Solid(color));
  canvas.Rectangle({p.x - half, p.y - half, p.x + half + 1, p.y + half + 1}, color);
}

// The markers of one frame, each drawn once where a hundred thousand points fall on a few
// hundred columns: a marker already drawn at the same pixel in the same colour is the
// same pixels again. (A later marker of another colour is drawn over it, as it would be.)
class Markers {
 public:
  Markers(Canvas& canvas, const Rect& frame, double scale)
      : canvas_(canvas),
        frame_(frame),
        scale_(scale),
        drawn_(static_cast<std::size_t>(std::max(0, frame.width())) * std::max(0, frame.height()), 0) {}
  void Draw(Point p, COLORREF color) {
    const bool inside = p.x >= frame_.left && p.x < frame_.right && p.y >= frame_.top && p.y < frame_.bottom;
    const std::uint32_t key = color.value.get() + 1;
    std::uint32_t* at = inside ? &drawn_[static_cast<std::size_t>(p.y - frame_.top) * frame_.width() +
                                         static_cast<std::size_t>(p.x - frame_.left)]
                               : nullptr;
    if (at && *at == key) return;
    Marker(canvas_, p, color, scale_);
    if (at) *at = key;
  }

 private:
  Canvas& canvas_;
  Rect frame_;
  double scale_;
  std::vector<std::uint32_t> drawn_;  // per pixel of the frame: the colour + 1 last drawn there
};

// The points joined in order, a line broken where a value is not a number. Where many
// points fall on one column of pixels, the line through them covers that column from their
// lowest to their highest: it is drawn as the way in, down to the lowest, up to the
// highest and on to the last, so that a hundred thousand points cost a few vertices a
// column.
template <class Value>
void JoinPoints(Canvas& canvas, const TimePlotFrame& f, std::size_t n, Value value) {
  canvas.SetPen(Pen::Solid(kChartJoinColor));
  std::vector<Point> line;
  bool open = false;  // a column is being gathered
  Point first, last;
  std::int32_t low = 0, high = 0;
  const auto close = [&] {
    if (!open) return;
    line.push_back(first);
    if (low != first.y) line.push_back({first.x, low});
    if (high != low) line.push_back({first.x, high});
    if (last.y != high) line.push_back(last);
    open = false;
  };
  const auto flush = [&] {
    close();
    if (line.size() > 1) canvas.Polyline(line);
    line.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    double t = 0, y = 0;
    if (!value(i, t, y)) {
      flush();
      continue;
    }
    const Point p = f.At(t, y);
    if (open && p.x == first.x) {
      low = std::max(low, p.y);  // rows grow downwards: the lowest value has the largest row
      high = std::min(high, p.y);
      last = p;
      continue;
    }
    close();
    open = true;
    first = last = p;
    low = high = p.y;
  }
  flush();
}

void Background(Canvas& canvas, const Rect& a) {
  canvas.ClearClip();
  canvas.SetPen(Pen{PS_NULL, kWhite});
  canvas.Rectangle({a.left, a.top, a.right + 1, a.bottom + 1}, kWhite);
  canvas.SetBackgroundColor(kWhite);
  canvas.SetTextColor(kBlack);
}

void Unavailable(Canvas& canvas, const Rect& frame, const std::string& text) {
  canvas.SetPen(Pen::Solid(kBlack));
  canvas.Rectangle(frame, kWhite);
  canvas.DrawText(text, frame, TextAlign::Center);
}

}  // namespace

Point TimePlotFrame::At(double t, double y) const {
  return PlotPixel(frame, (t - tMin) / (tMax - tMin), (y - yMin) / (yMax - yMin));
}

TimePlotFrame LayOutControlChart(const Rect& area, const ControlChart& chart, double scale) {
  scale = PlotScale(scale);
  TimePlotFrame f;
  f.frame = FrameIn(area, scale);
  PlotRange t, y;
  for (const CheckPoint& p : chart.points) {
    t.Take(static_cast<double>(p.time.utc));
    y.Take(p.recoveryPercent);
  }
  if (chart.ok) {
    y.Take(chart.limits.Low(3));
    y.Take(chart.limits.High(3));
  }
  if (t.Empty()) t = PlotRange{0, 1};
  TimeRange(f, t);
  ValueRange(f, y, 5.0);
  return f;
}

COLORREF ChartPointColor(const ControlChart& chart, std::size_t point) {
  if (chart.verdicts.Rejected(point)) return kChartRejectColor;
  if (point < chart.verdicts.rules.size() && !chart.verdicts.rules[point].empty()) return kChartWarningColor;
  return kChartInControlColor;
}

void DrawControlChart(Canvas& canvas, const Rect& area, const ControlChart& chart, double scale) {
  scale = PlotScale(scale);
  const Rect a = area.Normalized();
  Background(canvas, a);
  const TimePlotFrame f = LayOutControlChart(a, chart, scale);
  const int textHeight = Px(kTextHeight, scale);
  if (!chart.ok || chart.points.empty()) {
    Unavailable(canvas, f.frame, chart.error.empty() ? "No check standard chosen" : chart.error);
    return;
  }
  canvas.DrawText("Recovery [%]", {a.left, a.top, f.frame.left + Px(120, scale), a.top + textHeight}, TextAlign::Left);
  canvas.DrawText(chart.name + " at " + ShortestNumberText(chart.knownConcentration),
                  {f.frame.left + Px(120, scale), a.top, f.frame.right, a.top + textHeight}, TextAlign::Center);
  DrawValueAxis(canvas, f, scale, a.left, [](double v, double step) { return AxisNumberText(v, step); });
  DrawTimeAxis(canvas, {&f}, chart.points.back().time.offsetMinutes, scale, a);

  const ShewhartLimits& l = chart.limits;
  LimitLine(canvas, f, l.High(3), Pen::Solid(kChartRejectColor), "+3s " + Fixed(l.High(3), 1), scale);
  LimitLine(canvas, f, l.High(2), Pen{PS_DASH, kChartWarningColor}, "+2s " + Fixed(l.High(2), 1), scale);
  LimitLine(canvas, f, l.centre, Pen::Solid(kChartCentreColor), "centre " + Fixed(l.centre, 1), scale);
  LimitLine(canvas, f, l.Low(2), Pen{PS_DASH, kChartWarningColor}, "-2s " + Fixed(l.Low(2), 1), scale);
  LimitLine(canvas, f, l.Low(3), Pen::Solid(kChartRejectColor), "-3s " + Fixed(l.Low(3), 1), scale);
  canvas.SetPen(Pen::Solid(kBlack));
  DrawOutline(canvas, f.frame);

  canvas.SetClip(f.frame);
  const auto valueAt = [&](std::size_t i, double& t, double& y) {
    t = static_cast<double>(chart.points[i].time.utc);
    y = chart.points[i].recoveryPercent;
    return std::isfinite(y);
  };
  JoinPoints(canvas, f, chart.points.size(), valueAt);
  Markers markers(canvas, f.frame, scale);
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    double t = 0, y = 0;
    if (valueAt(i, t, y)) markers.Draw(f.At(t, y), ChartPointColor(chart, i));
  }
  // Each rule broken named above its point; a name that would cover the one before it on
  // the same line is left to the list under the chart.
  int lastRight = f.frame.left - 1;
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    double t = 0, y = 0;
    if (!valueAt(i, t, y) || chart.verdicts.rules[i].empty()) continue;
    std::string names;
    for (WestgardRule rule : chart.verdicts.rules[i])
      names += (names.empty() ? "" : ",") + std::string(WestgardRuleName(rule));
    const Point p = f.At(t, y);
    const int width = Px(8, scale) * static_cast<int>(names.size());
    const Rect box{p.x - width / 2, p.y - Px(4, scale) - textHeight, p.x + width / 2 + 1, p.y - Px(4, scale)};
    if (box.left <= lastRight) continue;
    canvas.SetTextColor(ChartPointColor(chart, i));
    canvas.DrawText(names, box, TextAlign::Center);
    lastRight = box.right;
  }
  canvas.SetTextColor(kBlack);
  canvas.ClearClip();
}

std::vector<std::string> ChartRuleLines(const ControlChart& chart) {
  std::vector<std::string> lines;
  if (!chart.ok) {
    lines.push_back(chart.error);
    return lines;
  }
  const ShewhartLimits& l = chart.limits;
  lines.push_back("Limits: " + ShewhartLimitsText(l) + "; warning " + Fixed(l.Low(2), 2) + " .. " +
                  Fixed(l.High(2), 2) + " %, action " + Fixed(l.Low(3), 2) + " .. " + Fixed(l.High(3), 2) + " %");
  std::size_t broken = 0;
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    if (chart.verdicts.rules[i].empty()) continue;
    ++broken;
    const CheckPoint& p = chart.points[i];
    lines.push_back(StoreTimeText(p.time) + "  " + p.sequence + ", row " + std::to_string(p.row) + ": " +
                    Fixed(p.recoveryPercent, 1) + " %  " + WestgardVerdictText(chart.verdicts, i) +
                    (chart.verdicts.Rejected(i) ? ", reject" : ""));
  }
  if (broken == 0) lines.push_back("Every point is in control.");
  return lines;
}

ElectrodePlotLayout LayOutElectrodeHistory(const Rect& area, const ElectrodeHistory& history, double limitPercent,
                                           double scale) {
  scale = PlotScale(scale);
  ElectrodePlotLayout layout;
  const Rect whole = FrameIn(area, scale);
  const int gap = Px(kTextHeight + 8, scale);
  const int panel = std::max(2, (whole.height() - 2 * gap) / 3);
  PlotRange t, slope, lod, baseline;
  for (const CalibrationPoint& c : history.calibrations) {
    t.Take(static_cast<double>(c.time.utc));
    if (c.ok) slope.Take(c.slopePercent);
    if (c.detectionLimit > 0) lod.Take(std::log10(c.detectionLimit));
    baseline.Take(c.baselineMv);
  }
  layout.hasData = !t.Empty();
  if (t.Empty()) t = PlotRange{0, 1};
  slope.Take(limitPercent);
  slope.Take(100.0);
  TimePlotFrame* frames[] = {&layout.slope, &layout.lod, &layout.baseline};
  for (int i = 0; i < 3; ++i) {
    TimePlotFrame& f = *frames[i];
    const int top = whole.top + i * (panel + gap);
    f.frame = {whole.left, top, whole.right, top + panel};
    TimeRange(f, t);
  }
  ValueRange(layout.slope, slope, 2.0);
  ValueRange(layout.lod, lod, 0.5);
  ValueRange(layout.baseline, baseline, 5.0);
  return layout;
}

void DrawElectrodeHistory(Canvas& canvas, const Rect& area, const ElectrodeHistory& history, double limitPercent,
                          double scale) {
  scale = PlotScale(scale);
  const Rect a = area.Normalized();
  Background(canvas, a);
  const ElectrodePlotLayout layout = LayOutElectrodeHistory(a, history, limitPercent, scale);
  if (!history.ok || !layout.hasData) {
    const Rect all{layout.slope.frame.left, layout.slope.frame.top, layout.baseline.frame.right,
                   layout.baseline.frame.bottom};
    Unavailable(canvas, all, history.ok ? "No calibrations in the results store" : history.error);
    return;
  }
  const int textHeight = Px(kTextHeight, scale);
  const std::vector<CalibrationPoint>& cals = history.calibrations;
  const std::string unit = cals.empty() || cals.back().unit.empty() ? "" : " [" + cals.back().unit + "]";
  const std::pair<const TimePlotFrame*, std::string> panels[] = {{&layout.slope, "Slope [% of Nernst's]"},
                                                                 {&layout.lod, "Limit of detection" + unit},
                                                                 {&layout.baseline, "Baseline [mV]"}};
  for (const auto& [f, title] : panels)
    canvas.DrawText(
        title, {f->frame.left, f->frame.top - textHeight - Px(2, scale), f->frame.right, f->frame.top - Px(2, scale)},
        TextAlign::Left);
  const auto plain = [](double v, double step) { return AxisNumberText(v, step); };
  DrawValueAxis(canvas, layout.slope, scale, a.left, plain);
  DrawValueAxis(canvas, layout.baseline, scale, a.left, plain);
  // The limit of detection on a log scale: the decades where it spans two or more, else
  // 1, 2, 3 and 5 times a power of ten, else the two ends with two digits.
  {
    const TimePlotFrame& f = layout.lod;
    canvas.SetPen(Pen::Solid(kGrid));
    std::vector<double> decades;
    for (double d = std::ceil(f.yMin); d <= f.yMax && decades.size() < 20; d += 1) decades.push_back(d);
    if (decades.size() < 2) {
      decades.clear();
      for (double d = std::floor(f.yMin); d <= f.yMax; d += 1)
        for (double m : {1.0, 2.0, 3.0, 5.0})
          if (const double v = d + std::log10(m); v >= f.yMin && v <= f.yMax) decades.push_back(v);
    }
    const bool ends = decades.size() < 2;
    if (ends) decades = {f.yMin, f.yMax};
    for (double d : decades) {
      const int y = f.At(f.tMin, d).y;
      canvas.MoveTo({f.frame.left, y});
      canvas.LineTo({f.frame.right, y});
      canvas.DrawText(AxisNumberText(std::pow(10.0, d), 0, ends ? 2 : 4),
                      {a.left, y - textHeight / 2, f.frame.left - Px(4, scale), y + textHeight / 2}, TextAlign::Right);
    }
  }
  DrawTimeAxis(canvas, {&layout.slope, &layout.lod, &layout.baseline}, cals.back().time.offsetMinutes, scale, a);
  LimitLine(canvas, layout.slope, limitPercent, Pen{PS_DASH, kChartRejectColor}, "limit " + Fixed(limitPercent, 1),
            scale);

  const auto time = [&](std::size_t i) { return static_cast<double>(cals[i].time.utc); };
  // Slopes: below the limit in the rejecting colour; the trend over the last calibrations.
  {
    const TimePlotFrame& f = layout.slope;
    canvas.SetClip(f.frame);
    const auto value = [&](std::size_t i, double& t, double& y) {
      t = time(i);
      y = cals[i].slopePercent;
      return cals[i].ok && std::isfinite(y);
    };
    JoinPoints(canvas, f, cals.size(), value);
    std::vector<std::size_t> fitted;
    for (std::size_t i = 0; i < cals.size(); ++i) {
      double t = 0, y = 0;
      if (value(i, t, y)) fitted.push_back(i);
    }
    // The trend under the points it runs through.
    const ElectrodeHealth& h = history.health;
    if (h.trendCalibrations >= 2 && fitted.size() >= h.trendCalibrations && std::isfinite(h.trendFromPercent)) {
      canvas.SetPen(Pen::Solid(h.fallPercent > kSlopeFallPercent ? kChartRejectColor : kChartCentreColor));
      canvas.MoveTo(f.At(time(fitted[fitted.size() - h.trendCalibrations]), h.trendFromPercent));
      const Point end = f.At(time(fitted.back()), h.trendToPercent);
      canvas.LineTo(end);
      canvas.LineTo({end.x + 1, end.y});
    }
    for (std::size_t i : fitted) {
      const double y = cals[i].slopePercent;
      Marker(canvas, f.At(time(i), y), y < limitPercent ? kChartRejectColor : kChartInControlColor, scale);
    }
    canvas.ClearClip();
  }
  const auto drawSeries = [&](const TimePlotFrame& f, auto value) {
    canvas.SetClip(f.frame);
    JoinPoints(canvas, f, cals.size(), value);
    for (std::size_t i = 0; i < cals.size(); ++i) {
      double t = 0, y = 0;
      if (value(i, t, y)) Marker(canvas, f.At(t, y), kChartInControlColor, scale);
    }
    canvas.ClearClip();
  };
  drawSeries(layout.lod, [&](std::size_t i, double& t, double& y) {
    t = time(i);
    y = cals[i].detectionLimit > 0 ? std::log10(cals[i].detectionLimit) : std::nan("");
    return std::isfinite(y);
  });
  drawSeries(layout.baseline, [&](std::size_t i, double& t, double& y) {
    t = time(i);
    y = cals[i].baselineMv;
    return std::isfinite(y);
  });
  canvas.SetPen(Pen::Solid(kBlack));
  for (const auto& [f, title] : panels) DrawOutline(canvas, f->frame);
}

std::vector<std::string> ElectrodeLines(const ElectrodeHistory& history, double limitPercent) {
  std::vector<std::string> lines;
  if (!history.ok) {
    lines.push_back(history.error);
    return lines;
  }
  const ElectrodeHealth& h = history.health;
  lines.push_back(std::to_string(history.calibrations.size()) + " calibrations; the last slope " +
                  (std::isfinite(h.lastSlopePercent) ? Fixed(h.lastSlopePercent, 1) + " %" : std::string("-")) +
                  " of Nernst's, the lab's limit " + Fixed(limitPercent, 1) + " %");
  if (h.trendCalibrations > 0)
    lines.push_back(
        "Over the last " + std::to_string(h.trendCalibrations) + " calibrations the slope " +
        (h.fallPercent >= 0 ? "fell by " + Fixed(h.fallPercent, 1) : "rose by " + Fixed(-h.fallPercent, 1)) +
        " % of Nernst's (a warning above " + Fixed(kSlopeFallPercent, 1) + " %)");
  for (const std::string& w : h.warnings) lines.push_back(w);
  if (h.warnings.empty()) lines.push_back("The electrode's slope is within the limits.");
  return lines;
}

}  // namespace marvane
