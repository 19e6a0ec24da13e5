// The results window's charts on the core's raster canvas: the control chart's limits and
// points coloured by their verdicts, the rules named on the points and listed under the
// chart, the electrode's panels, and the lines that stay one pixel wide as the margins
// grow with the scale.

#include "results_window/control_chart_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/raster_canvas.h"

namespace marvane {
namespace {

const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);
const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);

// A raster canvas that also keeps the texts drawn, with where and in which colour.
class TextCanvas : public RasterCanvas {
 public:
  using RasterCanvas::RasterCanvas;
  struct Drawn {
    std::string text;
    Rect r;
    COLORREF color;
  };
  void SetTextColor(COLORREF color) override {
    color_ = color;
    RasterCanvas::SetTextColor(color);
  }
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override {
    texts.push_back({std::string(text), r, color_});
    RasterCanvas::DrawText(text, r, align);
  }
  const Drawn* Find(const std::string& text) const {
    for (const Drawn& d : texts)
      if (d.text == text) return &d;
    return nullptr;
  }
  std::vector<Drawn> texts;

 private:
  COLORREF color_ = kBlack;
};

constexpr std::int64_t kStart = 1798761600;  // 2027-01-01T00:00:00Z
constexpr std::int64_t kDay = 86400;

// A chart with the lab's limits (centre 100, s 2) of recoveries one a day, one run each.
ControlChart ChartOf(const std::vector<double>& recoveries) {
  ControlChart chart;
  chart.ok = true;
  chart.name = "Check 1e-4";
  chart.knownConcentration = 1e-4;
  std::vector<QcPoint> qc;
  for (std::size_t i = 0; i < recoveries.size(); ++i) {
    CheckPoint p;
    p.resultId = static_cast<std::int64_t>(i + 1);
    p.time = {kStart + static_cast<std::int64_t>(i) * kDay, 60};
    p.run = static_cast<std::int64_t>(i + 1);
    p.row = 5;
    p.sequence = "day" + std::to_string(i);
    p.recoveryPercent = recoveries[i];
    chart.points.push_back(p);
    qc.push_back({recoveries[i], p.run});
  }
  chart.limits = *SetShewhartLimits(100, 2);
  chart.verdicts = ApplyWestgard(qc, chart.limits);
  return chart;
}

// Whether any pixel within one of p has the colour (a marker is centred on its point).
bool NearColor(const RasterCanvas& canvas, Point p, COLORREF color) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (canvas.PixelAt(p.x + dx, p.y + dy) == color) return true;
  return false;
}

// Each point in the colour of what it breaks: in control, the 1-2s warning, 1-3s.
TEST(ControlChartPlot, PointsAreColouredByWhatTheyBreak) {
  const ControlChart chart = ChartOf({100, 101, 95, 99, 107.5, 100});
  ASSERT_EQ(WestgardVerdictText(chart.verdicts, 2), "1-2s");
  ASSERT_TRUE(chart.verdicts.Rejected(4));
  const struct {
    std::size_t point;
    COLORREF color;
  } cases[] = {{0, kChartInControlColor}, {1, kChartInControlColor}, {2, kChartWarningColor},
               {3, kChartInControlColor}, {4, kChartRejectColor},    {5, kChartInControlColor}};
  TextCanvas canvas(640, 400);
  const Rect area{0, 0, 640, 400};
  DrawControlChart(canvas, area, chart);
  const TimePlotFrame f = LayOutControlChart(area, chart);
  for (const auto& c : cases) {
    EXPECT_EQ(ChartPointColor(chart, c.point), c.color) << c.point;
    const Point p = f.At(static_cast<double>(chart.points[c.point].time.utc), chart.points[c.point].recoveryPercent);
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), c.color) << c.point;
  }
  // The action limits and every point lie inside the frame.
  EXPECT_LE(f.yMin, 94.0);
  EXPECT_GE(f.yMax, 107.5);
}

// The centre line, the dashed warning limits and the action limits, each at its value and
// labelled right of the frame.
TEST(ControlChartPlot, TheLimitsAreDrawnAtTheirValues) {
  const ControlChart chart = ChartOf({100, 100.5, 99.5, 100});
  TextCanvas canvas(640, 400);
  const Rect area{0, 0, 640, 400};
  DrawControlChart(canvas, area, chart);
  const TimePlotFrame f = LayOutControlChart(area, chart);
  const auto rowOf = [&](double y) { return f.At(f.tMin, y).y; };
  const auto count = [&](int y, COLORREF color) {
    int n = 0;
    for (int x = f.frame.left + 1; x < f.frame.right - 1; ++x) n += canvas.PixelAt(x, y) == color ? 1 : 0;
    return n;
  };
  const int inside = f.frame.width() - 2;
  // Solid lines cover the frame's width but for the points on them; dashes leave gaps.
  EXPECT_GT(count(rowOf(100), kChartCentreColor), inside * 8 / 10);
  EXPECT_GT(count(rowOf(106), kChartRejectColor), inside * 9 / 10);
  EXPECT_GT(count(rowOf(94), kChartRejectColor), inside * 9 / 10);
  for (double warning : {104.0, 96.0}) {
    const int orange = count(rowOf(warning), kChartWarningColor);
    EXPECT_GT(orange, inside / 3) << warning;
    EXPECT_LT(orange, inside * 9 / 10) << warning;
  }
  for (const char* label : {"+3s 106.0", "+2s 104.0", "centre 100.0", "-2s 96.0", "-3s 94.0"}) {
    const TextCanvas::Drawn* drawn = canvas.Find(label);
    ASSERT_NE(drawn, nullptr) << label;
    EXPECT_GE(drawn->r.left, f.frame.right) << label;
  }
}

// The rules are named above the point that breaks them in its colour; where names would
// cover each other only the first is drawn, and the list under the chart names all.
TEST(ControlChartPlot, RulesAreNamedOnThePointsAndListedUnderTheChart) {
  ControlChart chart = ChartOf({100, 107, 99, 100});
  TextCanvas canvas(640, 400);
  const Rect area{0, 0, 640, 400};
  DrawControlChart(canvas, area, chart);
  const TimePlotFrame f = LayOutControlChart(area, chart);
  const TextCanvas::Drawn* name = canvas.Find("1-2s,1-3s");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->color, kChartRejectColor);
  const Point p = f.At(static_cast<double>(chart.points[1].time.utc), 107);
  EXPECT_LT(name->r.bottom, p.y);
  EXPECT_LE(name->r.left, p.x);
  EXPECT_GE(name->r.right, p.x);

  const std::vector<std::string> lines = ChartRuleLines(chart);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Limits: centre 100.00, s 2.00 (set by the lab); warning 96.00 .. 104.00 %, action 94.00 .. 106.00 %");
  EXPECT_EQ(lines[1], "2027-01-02T01:00:00+01:00  day1, row 5: 107.0 %  1-2s, 1-3s, reject");

  // Two breaking points a second apart: one name on the chart, both in the list.
  chart = ChartOf({100, 107, 93});
  chart.points[2].time.utc = chart.points[1].time.utc + 1;
  TextCanvas crowded(640, 400);
  DrawControlChart(crowded, area, chart);
  int names = 0;
  for (const TextCanvas::Drawn& d : crowded.texts) names += d.text == "1-2s,1-3s" ? 1 : 0;
  EXPECT_EQ(names, 1);
  EXPECT_EQ(ChartRuleLines(chart).size(), 3u);
  EXPECT_EQ(ChartRuleLines(ChartOf({100, 101}))[1], "Every point is in control.");
}

// A chart that could not be made says why in its frame, and draws no point.
TEST(ControlChartPlot, AChartWithoutLimitsSaysWhy) {
  ControlChart chart;
  chart.error = "The chart of Check 1e-4 at 0.0001 has too few results with a spread for its limits (1).";
  TextCanvas canvas(400, 300);
  DrawControlChart(canvas, {0, 0, 400, 300}, chart);
  ASSERT_NE(canvas.Find(chart.error), nullptr);
  EXPECT_EQ(ChartRuleLines(chart), std::vector<std::string>{chart.error});
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_NE(canvas.PixelAt(x, y), kChartInControlColor) << x << " " << y;
}

// The time axis in the lab's local time: dates a day apart over a week, hours within a day.
TEST(ControlChartPlot, TheTimeAxisIsLabelledInTheLabsTime) {
  TextCanvas week(800, 400);
  DrawControlChart(week, {0, 0, 800, 400}, ChartOf({100, 101, 99, 100, 102, 98, 100}));
  EXPECT_NE(week.Find("2027-01-02"), nullptr);
  EXPECT_NE(week.Find("2027-01-06"), nullptr);
  ControlChart day = ChartOf({100, 101, 99});
  for (std::size_t i = 0; i < day.points.size(); ++i) day.points[i].time.utc = kStart + 3600 * 3 * (std::int64_t)i;
  TextCanvas hours(800, 400);
  DrawControlChart(hours, {0, 0, 800, 400}, day);
  EXPECT_NE(hours.Find("01-01 03:00"), nullptr);  // local time, +01:00
}

// At scale 2 the margins double and the frame stays one pixel wide.
TEST(ControlChartPlot, MarginsGrowWithTheScaleAndLinesStayOnePixel) {
  const ControlChart chart = ChartOf({100, 101, 99});
  for (double scale : {1.0, 2.0}) {
    RasterCanvas canvas(1201, 801);
    const Rect area{0, 0, 1200, 800};
    DrawControlChart(canvas, area, chart, scale);
    const TimePlotFrame f = LayOutControlChart(area, chart, scale);
    EXPECT_EQ(f.frame.left, static_cast<int>(56 * scale)) << scale;
    EXPECT_EQ(f.frame.right, 1200 - static_cast<int>(92 * scale)) << scale;
    const int y = f.frame.top + 7;  // off the grid
    EXPECT_EQ(canvas.PixelAt(f.frame.left, y), kBlack) << scale;
    EXPECT_NE(canvas.PixelAt(f.frame.left + 1, y), kBlack) << scale;
    EXPECT_EQ(canvas.PixelAt(f.frame.left - 1, y), kWhite) << scale;
  }
}

ElectrodeHistory WeekOf(const std::vector<double>& slopes, double limit = kDefaultSlopeLimitPercent) {
  ElectrodeHistory h;
  h.ok = true;
  std::vector<double> percents;
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    CalibrationPoint c;
    c.time = {kStart + static_cast<std::int64_t>(i) * kDay, 60};
    c.instrument = "fia-1";
    c.ok = true;
    c.slopePercent = slopes[i];
    c.detectionLimit = 1e-6 * std::pow(2.0, static_cast<double>(i));
    c.baselineMv = 2.0 + 0.1 * static_cast<double>(i);
    c.unit = "mol/L";
    h.calibrations.push_back(c);
    percents.push_back(slopes[i]);
  }
  h.health = AssessElectrode(percents, limit);
  return h;
}

// The slope, the limit of detection and the baseline in three panels over one time axis;
// a slope below the lab's limit in the rejecting colour, the falling trend drawn and the
// warnings listed.
TEST(ElectrodePlot, ThePanelsShowSlopeDetectionLimitAndBaseline) {
  const ElectrodeHistory h = WeekOf({100, 99, 98, 97, 96, 95, 94});
  TextCanvas canvas(800, 600);
  const Rect area{0, 0, 800, 600};
  DrawElectrodeHistory(canvas, area, h, 95);
  const ElectrodePlotLayout layout = LayOutElectrodeHistory(area, h, 95);
  ASSERT_TRUE(layout.hasData);
  EXPECT_LT(layout.slope.frame.bottom, layout.lod.frame.top);
  EXPECT_LT(layout.lod.frame.bottom, layout.baseline.frame.top);
  const auto at = [&](const TimePlotFrame& f, std::size_t i, double y) {
    return f.At(static_cast<double>(h.calibrations[i].time.utc), y);
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const CalibrationPoint& c = h.calibrations[i];
    const COLORREF slope = c.slopePercent < 95 ? kChartRejectColor : kChartInControlColor;
    EXPECT_EQ(canvas.PixelAt(at(layout.slope, i, c.slopePercent).x, at(layout.slope, i, c.slopePercent).y), slope) << i;
    const Point lod = at(layout.lod, i, std::log10(c.detectionLimit));
    EXPECT_EQ(canvas.PixelAt(lod.x, lod.y), kChartInControlColor) << i;
    const Point baseline = at(layout.baseline, i, c.baselineMv);
    EXPECT_EQ(canvas.PixelAt(baseline.x, baseline.y), kChartInControlColor) << i;
  }
  // The limit's dashed line at 95 %, and the trend in the rejecting colour halfway along.
  const int limitRow = layout.slope.At(layout.slope.tMin, 95).y;
  int red = 0;
  for (int x = layout.slope.frame.left + 1; x < layout.slope.frame.right - 1; ++x)
    red += canvas.PixelAt(x, limitRow) == kChartRejectColor ? 1 : 0;
  EXPECT_GT(red, layout.slope.frame.width() / 3);
  EXPECT_LT(red, layout.slope.frame.width() * 9 / 10);
  const double middle = static_cast<double>(kStart + 3 * kDay + kDay / 2);
  EXPECT_TRUE(NearColor(canvas, layout.slope.At(middle, 96.5), kChartRejectColor));
  EXPECT_NE(canvas.Find("1e-06"), nullptr);
  EXPECT_NE(canvas.Find("Limit of detection [mol/L]"), nullptr);

  const std::vector<std::string> lines = ElectrodeLines(h, 95);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "7 calibrations; the last slope 94.0 % of Nernst's, the lab's limit 95.0 %");
  EXPECT_EQ(lines[1], "Over the last 7 calibrations the slope fell by 6.0 % of Nernst's (a warning above 2.0 %)");
  EXPECT_TRUE(lines[2].starts_with("The electrode's slope is falling: the last calibration's slope is 94.0 %"));
  EXPECT_TRUE(lines[3].starts_with("The electrode's slope is falling: by 6.0 %"));
  // A steady electrode: no warning, and its trend not in the rejecting colour.
  const ElectrodeHistory steady = WeekOf({99.5, 99.6, 99.4, 99.5});
  EXPECT_EQ(ElectrodeLines(steady, 95).back(), "The electrode's slope is within the limits.");
}

// Limits of detection over decades are labelled at the decades; within one, at 1, 2, 3 and
// 5 times its power of ten; closer still, at the ends with two digits: short enough for
// the margin.
TEST(ElectrodePlot, DetectionLimitsGetShortLabelsOverAnyRange) {
  const struct {
    double first, step;
    std::vector<std::string> labels, not_;
  } cases[] = {
      {1e-6, 3e-5, {"1e-06", "1e-05"}, {"2e-06"}},
      {1.5e-6, 2.2e-6, {"2e-06", "3e-06", "5e-06"}, {"1e-06"}},
      {2.1e-6, 0.2e-6, {"2.1e-06", "2.5e-06"}, {"2e-06", "3e-06"}},
  };
  for (const auto& c : cases) {
    ElectrodeHistory h = WeekOf({100, 99.8, 99.9});
    for (std::size_t i = 0; i < h.calibrations.size(); ++i)
      h.calibrations[i].detectionLimit = c.first + c.step * static_cast<double>(i);
    TextCanvas canvas(800, 600);
    DrawElectrodeHistory(canvas, {0, 0, 800, 600}, h, 95);
    for (const std::string& label : c.labels) EXPECT_NE(canvas.Find(label), nullptr) << c.first << " " << label;
    for (const std::string& label : c.not_) EXPECT_EQ(canvas.Find(label), nullptr) << c.first << " " << label;
  }
}

TEST(ElectrodePlot, AHistoryWithoutCalibrationsSaysSo) {
  ElectrodeHistory empty;
  empty.ok = true;
  TextCanvas canvas(400, 300);
  DrawElectrodeHistory(canvas, {0, 0, 400, 300}, empty, 95);
  EXPECT_NE(canvas.Find("No calibrations in the results store"), nullptr);
}

}  // namespace
}  // namespace marvane
