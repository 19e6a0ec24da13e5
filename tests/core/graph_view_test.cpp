#include "graph/graph_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "draw/raster_canvas.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using namespace test;

const COLORREF kUntouched = COLORREF::Rgb(0, 100, 0);  // the surface before any drawing

class GraphTest : public ::testing::Test, protected GraphScene {
 protected:
  void SetShift(double volts) { method.potentialShift = Real48::Saturating(volts); }
  void Add(double t, double v) { ASSERT_TRUE(series.Append(DataPoint::Make(t, v))); }
  void Paint(RasterCanvas& c) { view.PaintGraph(c, Source(), readouts); }
  void Paint() { Paint(canvas); }

  // Columns (as offsets from the left frame) of row y strictly inside the frame that
  // show colour; and the same for the rows of column x.
  std::set<int> ColumnsIn(int y, COLORREF colour) const {
    std::set<int> s;
    for (int x = kLeft + 1; x < kRight - 1; ++x)
      if (canvas.PixelAt(x, y) == colour) s.insert(x - kLeft);
    return s;
  }
  std::set<int> RowsIn(int x, COLORREF colour) const {
    std::set<int> s;
    for (int y = kTop + 1; y < kBottom - 1; ++y)
      if (canvas.PixelAt(x, y) == colour) s.insert(y - kTop);
    return s;
  }

  RasterCanvas canvas{1300, 650, kUntouched};
};

// Pixels where two canvases of the same size differ, at most a few.
std::vector<Point> Differences(const RasterCanvas& a, const RasterCanvas& b) {
  std::vector<Point> d;
  for (int y = 0; y < a.Height() && d.size() < 5; ++y)
    for (int x = 0; x < a.Width() && d.size() < 5; ++x)
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) d.push_back({x, y});
  return d;
}
std::string Describe(const std::vector<Point>& d) {
  std::string s;
  for (const Point& p : d) {
    s += '(';
    s += std::to_string(p.x);
    s += ',';
    s += std::to_string(p.y);
    s += ") ";
  }
  return s;
}

std::set<int> Multiples(int step, int count) {
  std::set<int> s;
  for (int k = 1; k <= count; ++k) s.insert(k * step);
  return s;
}

TEST(GraphGeometry, PlotRectFromClientSize) {
  struct Case {
    int w, h;
    Rect want;
  };
  const Case cases[] = {
      {790, 625, {70, 100, 770, 600}}, {1280, 800, {70, 100, 1260, 775}}, {119, 105, {70, 100, 100, 80}},
      {120, 125, {70, 100, 100, 100}}, {121, 124, {70, 100, 101, 99}},    {0, 0, {70, 100, 100, 80}},
  };
  for (const Case& c : cases) {
    GraphView view;
    view.SetClientSize(c.w, c.h);
    EXPECT_EQ(view.plotRect(), c.want) << c.w << "x" << c.h;
  }
}

// On a screen of several pixels to each pixel of the controls the fixed distances grow by
// that scale, rounded half to even; a scale below 1 or not a number counts as 1.
TEST(GraphGeometry, PlotRectAtALayoutScale) {
  struct Case {
    int w, h;
    double scale;
    Rect want;
  };
  const Case cases[] = {
      {1580, 1250, 2, {140, 200, 1540, 1200}},
      {1185, 937, 1.5, {105, 150, 1155, 899}},
      {0, 0, 2, {140, 200, 200, 160}},
      {790, 625, 0.5, {70, 100, 770, 600}},
      {790, 625, std::nan(""), {70, 100, 770, 600}},
      {790, 625, 1e300, {70 * 64, 100 * 64, 100 * 64, 80 * 64}},
  };
  for (const Case& c : cases) {
    GraphView view;
    view.SetClientSize(c.w, c.h, c.scale);
    EXPECT_EQ(view.plotRect(), c.want) << c.w << "x" << c.h << " at " << c.scale;
  }
}

TEST_F(GraphTest, AtLayoutScaleTwoTheStripGrowsAndTheLinesStayOnePixel) {
  RasterCanvas big{2600, 1300, kUntouched};
  view.SetClientSize(1580, 1250, 2);
  Paint(big);
  EXPECT_EQ(big.PixelAt(1200, 44), kBlack);
  EXPECT_EQ(big.PixelAt(2599, 93), kBlack);
  EXPECT_EQ(big.PixelAt(1201, 45), COLORREF::Rgb(192, 192, 192));
  EXPECT_EQ(big.PixelAt(1200, 94), kUntouched);
  EXPECT_EQ(big.PixelAt(140, 703), kBlack);
  EXPECT_EQ(big.PixelAt(141, 703), kWhite);
  // The potential zero line halfway down the plot, one pixel high.
  EXPECT_EQ(big.PixelAt(501, 700), style.markColor);
  EXPECT_EQ(big.PixelAt(501, 699), kWhite);
  EXPECT_EQ(big.PixelAt(501, 701), kWhite);
}

TEST_F(GraphTest, ScalesArePixelsPerUnitRoundedToReal48) {
  Paint();
  EXPECT_EQ(view.timeScale(), 7.0);
  EXPECT_EQ(view.potentialScale(), 250.0);
  SetAxes("0", "3 s", "-3", "0 V");
  Paint();
  EXPECT_EQ(view.timeScale(), RoundToReal48(700.0 / 3));
  EXPECT_NE(view.timeScale(), 700.0 / 3);
  EXPECT_EQ(view.potentialScale(), RoundToReal48(500.0 / 3));
}

TEST_F(GraphTest, PixelsRoundHalvesToTheEvenNeighbour) {
  SetAxes("0", "700 s", "0", "500 V");  // one pixel per second and per volt
  Paint();
  EXPECT_EQ(view.PointPixel(Source(), 2.5, 0).x, kLeft + 2);
  EXPECT_EQ(view.PointPixel(Source(), 3.5, 0).x, kLeft + 4);
  EXPECT_EQ(view.PointPixel(Source(), 3.4999, 0).x, kLeft + 3);
  EXPECT_EQ(view.PointPixel(Source(), 0, 10.5).y, kBottom - 10);
  EXPECT_EQ(view.PointPixel(Source(), 0, 11.5).y, kBottom - 12);
  EXPECT_EQ(view.PointPixel(Source(), 0, -0.5).y, kBottom);
  EXPECT_EQ(view.PointPixel(Source(), 0, -1.5).y, kBottom + 2);
}

TEST_F(GraphTest, FrameToolbarStripAndBackground) {
  Paint();
  EXPECT_EQ(canvas.PixelAt(600, 22), kBlack);
  EXPECT_EQ(canvas.PixelAt(1299, 46), kBlack);
  EXPECT_EQ(canvas.PixelAt(601, 23), COLORREF::Rgb(192, 192, 192));  // button face
  EXPECT_EQ(canvas.PixelAt(1298, 45), COLORREF::Rgb(192, 192, 192));
  EXPECT_EQ(canvas.PixelAt(600, 47), kUntouched);
  EXPECT_EQ(canvas.PixelAt(kLeft, kTop), kBlack);
  EXPECT_EQ(canvas.PixelAt(kRight - 1, kBottom - 1), kBlack);
  EXPECT_EQ(canvas.PixelAt(kLeft + 1, kTop + 1), kWhite);
  EXPECT_EQ(canvas.PixelAt(kRight, kTop + 5), kUntouched);
  EXPECT_EQ(canvas.PixelAt(kLeft + 5, kBottom + 25), kUntouched);
}

// The strip is the window's: a view that was given none paints nothing above the plot.
TEST_F(GraphTest, WithoutAToolbarStripNothingIsPaintedAboveThePlot) {
  GraphView bare;
  bare.SetClientSize(790, 625);
  bare.PaintGraph(canvas, Source(), readouts);
  for (int y = 0; y < kTop - 10; ++y)
    for (int x = 0; x < canvas.Width(); ++x) ASSERT_EQ(canvas.PixelAt(x, y), kUntouched) << x << "," << y;
  EXPECT_EQ(canvas.PixelAt(kLeft, kTop), kBlack);
}

struct TimeGridCase {
  const char* tMin;
  const char* tMax;
  int parts;
  int zero;  // column offset of the time zero line, -1 for none
  std::set<int> grid;
};

TEST_F(GraphTest, VerticalGridIsAnchoredAtTheTimeZeroLine) {
  const TimeGridCase cases[] = {
      {"0", "100 s", 10, -1, Multiples(70, 9)},  // zero line on the left frame: not drawn
      {"10", "20 s", 10, -1, Multiples(70, 9)},  // zero line left of the plot: grid from the frame
      {"100", "0 s", 10, -1, Multiples(70, 9)},  // reversed: zero on the right frame
      {"-100", "0 s", 10, -1, Multiples(70, 9)},
      {"-50", "50 s", 10, 350, {70, 140, 210, 280, 420, 490, 560, 630}},
      {"-25", "75 s", 10, 175, {35, 105, 245, 315, 385, 455, 525, 595, 665}},
      {"0", "3 s", 3, -1, {233, 467}},  // steps of 233.33 rounded from the anchor each
  };
  // A row between the horizontal grid lines of a 0 .. 1 V axis (they lie at 50-pixel steps
  // up from the bottom).
  const int row = kTop + 25;
  for (const TimeGridCase& c : cases) {
    SetAxes(c.tMin, c.tMax, "0", "1 V");
    style.axisParts.set(static_cast<std::int16_t>(c.parts));
    style.markStyle.set(PS_NULL);
    Paint();
    const std::set<int> zero = c.zero < 0 ? std::set<int>{} : std::set<int>{c.zero};
    EXPECT_EQ(ColumnsIn(row, kGrey), zero) << c.tMin << " .. " << c.tMax;
    style.markStyle.set(PS_SOLID);
    Paint();
    std::set<int> all = c.grid;
    all.insert(zero.begin(), zero.end());
    EXPECT_EQ(ColumnsIn(row, kGrey), all) << c.tMin << " .. " << c.tMax;
    EXPECT_EQ(canvas.PixelAt(kLeft, row), kBlack);
    EXPECT_EQ(canvas.PixelAt(kRight - 1, row), kBlack);
  }
}

TEST_F(GraphTest, FinestPartitionStillStopsBeforeTheFrame) {
  style.axisParts.set(255);
  style.markStyle.set(PS_SOLID);
  SetAxes("0", "100 s", "0", "1 V");
  Paint();
  const std::set<int> columns = ColumnsIn(kTop + 1, kGrey);
  EXPECT_EQ(columns.size(), 254u);  // 700 / 255 = 2.745 pixels; the 255th step reaches the frame
  EXPECT_EQ(*columns.begin(), 3);
  EXPECT_EQ(*columns.rbegin(), 697);
}

struct PotentialGridCase {
  const char* pMin;
  const char* pMax;
  int zero;  // row offset from the top, -1 for none
  std::set<int> grid;
};

TEST_F(GraphTest, HorizontalGridIsAnchoredAtThePotentialZeroLine) {
  const PotentialGridCase cases[] = {
      {"-1", "1 V", 250, {50, 100, 150, 200, 300, 350, 400, 450}},
      {"1", "-1 V", 250, {50, 100, 150, 200, 300, 350, 400, 450}},  // reversed
      {"0", "1 V", -1, {50, 100, 150, 200, 250, 300, 350, 400, 450}},
      {"0.5", "1.5 V", -1, {50, 100, 150, 200, 250, 300, 350, 400, 450}},  // grid from the top
      {"-0.2", "0.8 V", 400, {50, 100, 150, 200, 250, 300, 350, 450}},
  };
  const int column = kLeft + 35;  // between the vertical grid lines
  for (const PotentialGridCase& c : cases) {
    SetAxes("0", "100 s", c.pMin, c.pMax);
    style.markStyle.set(PS_NULL);
    Paint();
    const std::set<int> zero = c.zero < 0 ? std::set<int>{} : std::set<int>{c.zero};
    EXPECT_EQ(RowsIn(column, kGrey), zero) << c.pMin << " .. " << c.pMax;
    style.markStyle.set(PS_SOLID);
    Paint();
    std::set<int> all = c.grid;
    all.insert(zero.begin(), zero.end());
    EXPECT_EQ(RowsIn(column, kGrey), all) << c.pMin << " .. " << c.pMax;
  }
}

TEST_F(GraphTest, WithoutGridOnlyTheZeroLinesShowAcrossThePlot) {
  SetAxes("-50", "50 s", "-1", "1 V");
  style.markStyle.set(PS_NULL);
  Paint();
  for (int y = kTop + 1; y < kBottom - 1; ++y)
    for (int x = kLeft + 1; x < kRight - 1; ++x) {
      const bool onZero = x == kLeft + 350 || y == kTop + 250;
      ASSERT_EQ(canvas.PixelAt(x, y), onZero ? kGrey : kWhite) << x << "," << y;
    }
  // Zero lines run from the frame's first row or column up to, not including, the last.
  EXPECT_EQ(canvas.PixelAt(kLeft + 350, kTop), kGrey);
  EXPECT_EQ(canvas.PixelAt(kLeft + 350, kBottom - 1), kGrey);
  EXPECT_EQ(canvas.PixelAt(kLeft + 350, kBottom), kUntouched);
  EXPECT_EQ(canvas.PixelAt(kLeft, kTop + 250), kGrey);
  EXPECT_EQ(canvas.PixelAt(kRight, kTop + 250), kUntouched);
}

TEST_F(GraphTest, DottedGridPaintsItsGapsInTheBackgroundColour) {
  style.backgroundColor = kYellow;
  Paint();  // dots: 1 on, 2 off, from the top row of the frame
  const int x = kLeft + 70;
  for (int y = kTop; y < kTop + 50; ++y)  // down to the first horizontal grid line
    ASSERT_EQ(canvas.PixelAt(x, y), (y - kTop) % 3 == 0 ? kGrey : kYellow) << y;
  // The last pixel of the line lies on the frame's bottom row, in a gap: the gap colour
  // replaces the black frame there.
  ASSERT_EQ((kBottom - 1 - kTop) % 3, 1);
  EXPECT_EQ(canvas.PixelAt(x, kBottom - 1), kYellow);
  // The solid potential zero line stays grey between the vertical grid lines.
  for (int col = kLeft + 71; col < kLeft + 140; ++col) ASSERT_EQ(canvas.PixelAt(col, kTop + 250), kGrey) << col;
}

TEST_F(GraphTest, LabelsShowTheAxisTextsInTheirRectangles) {
  canvas.SetSystemColor(SystemColor::Window, kYellow);
  SetAxes("12345678", "12345679 s", "-1", "1 V");
  readouts.SetAll("x");
  Paint();
  // Time min, left-aligned from the left frame, cut at left + 60.
  EXPECT_EQ(canvas.PixelAt(kLeft + 1, kBottom + 3), kBlack);  // glyph of '1'
  EXPECT_EQ(canvas.PixelAt(kLeft, kBottom + 1), kYellow);     // opaque background
  EXPECT_EQ(canvas.PixelAt(kLeft + 59, kBottom + 1), kYellow);
  for (int x = kLeft + 60; x < kRight - 60; ++x)
    for (int y = kBottom; y < kBottom + 25; ++y) ASSERT_EQ(canvas.PixelAt(x, y), kUntouched) << x << "," << y;
  // Time max, right-aligned to the right frame: its last cell is 's'.
  EXPECT_EQ(canvas.PixelAt(kRight - 7, kBottom + 5), kBlack);
  EXPECT_EQ(canvas.PixelAt(kRight - 1, kBottom + 5), kYellow);
  EXPECT_EQ(canvas.PixelAt(kRight, kBottom + 5), kUntouched);
  // Potential max beside the top, right-aligned to left - 2: "... 1 V", 8-pixel cells.
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 7, kTop - 10 + 3), kBlack);    // 'V'
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 15, kTop - 10 + 3), kYellow);  // the space
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 23, kTop - 10 + 3), kBlack);   // '1'
  EXPECT_EQ(canvas.PixelAt(0, kTop - 10), kYellow);                   // the 13 spaces fill to the left edge
  EXPECT_EQ(canvas.PixelAt(kLeft - 2, kTop - 10 + 3), kUntouched);
  // Potential min beside the bottom.
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 7, kBottom - 10 + 3), kBlack);   // '1'
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 15, kBottom - 10 + 3), kBlack);  // '-'
  EXPECT_EQ(canvas.PixelAt(kLeft - 2 - 23, kBottom - 10 + 3), kYellow);
  EXPECT_TRUE(readouts.AllEmpty());
}

TEST_F(GraphTest, EmptySeriesDrawsNoCurve) {
  Paint();
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) ASSERT_NE(canvas.PixelAt(x, y), kRed) << x << "," << y;
}

// The graph as PaintGraph draws it for an empty series, with segments drawn on top in
// the curve's pen and clip, from hand-computed pixels.
RasterCanvas ExpectedCurve(GraphView& view, GraphSource source, const std::vector<std::vector<Point>>& polylines) {
  RasterCanvas c{1300, 650, kUntouched};
  PointSeries none;
  Readouts r;
  view.PaintGraph(c, GraphSource{source.style, source.timeAxis, source.potentialAxis, source.method, none}, r);
  c.SetClip(Rect{kLeft, kTop, kRight, kBottom});
  c.SetPen(Pen::Solid(kRed));
  for (const auto& line : polylines) {
    c.MoveTo(line.front());
    for (std::size_t i = 1; i < line.size(); ++i) c.LineTo(line[i]);
  }
  return c;
}

TEST_F(GraphTest, PointsOnTheLeftAndRightEdgeAreLeftOutAndTheCurveJoinsAcrossThem) {
  Add(0, 0.5);    // x = left
  Add(10, 0.2);   // (140, 300)
  Add(100, 0.9);  // x = right
  Add(130, 0.9);  // beyond the right
  Add(20, 0.8);   // (210, 150)
  Add(-5, 0);     // beyond the left
  Add(30, -0.6);  // (280, 500)
  Paint();
  const RasterCanvas want = ExpectedCurve(view, Source(), {{{140, 300}, {210, 150}, {280, 500}}});
  EXPECT_TRUE(Differences(canvas, want).empty()) << Describe(Differences(canvas, want));
}

TEST_F(GraphTest, PointsOutsideTheTimeRangeLeaveTheFirstPointPending) {
  view.DrawGraphFrame(canvas, Source(), readouts);
  view.SetFirstPointPending();
  view.PlotPoint(canvas, Source(), 0, 0.5);
  EXPECT_TRUE(view.firstPointPending());
  view.PlotPoint(canvas, Source(), 100, 0.5);
  EXPECT_TRUE(view.firstPointPending());
  view.PlotPoint(canvas, Source(), 0.1, 0.5);  // x = 70.7 rounds to 71
  EXPECT_FALSE(view.firstPointPending());
}

TEST_F(GraphTest, FarPointsAreClampedTo32000AndClipped) {
  Add(50, 0);      // (420, 350)
  Add(60, 1000);   // y = 600 - 250250, clamped to -32000
  Add(70, -1000);  // y = 600 + 249750, clamped to 32000
  Paint();
  const RasterCanvas want = ExpectedCurve(view, Source(), {{{420, 350}, {490, -32000}, {560, 32000}}});
  EXPECT_TRUE(Differences(canvas, want).empty()) << Describe(Differences(canvas, want));
  for (int x = 400; x < 580; ++x) {  // nothing beyond the plot
    ASSERT_EQ(canvas.PixelAt(x, kTop - 1), kUntouched) << x;
    ASSERT_EQ(canvas.PixelAt(x, kBottom), kUntouched) << x;
  }
}

TEST_F(GraphTest, ShiftMovesTheCurveButNotTheZeroLine) {
  style.markStyle.set(PS_NULL);
  SetShift(0.2);
  Add(50, 0);
  Add(60, 0);
  Paint();
  EXPECT_EQ(ColumnsIn(kTop + 200, kRed), [] {  // shown potential 0.2 V: row 600 - 300
    std::set<int> s;
    for (int x = 350; x < 420; ++x) s.insert(x);
    return s;
  }());
  EXPECT_EQ(canvas.PixelAt(kLeft + 1, kTop + 250), kGrey);  // the zero line where it was
}

TEST_F(GraphTest, ClientAreaLowerThanThePlotTopStillPaintsAndDrawsNoHorizontalGrid) {
  for (int h : {110, 125}) {
    view.SetClientSize(790, h);  // bottom 85 or 100, above or at the top
    series.Clear();
    Add(50, 0.5);
    Add(60, -0.5);
    style.markStyle.set(PS_SOLID);
    canvas.Fill(kUntouched);
    Paint();
    const Rect r = view.plotRect();
    EXPECT_LE(view.potentialScale(), 0) << h;
    if (r.bottom < r.top) {
      // The frame covers rows 85 .. 99; no grid line crosses a column between the
      // vertical lines (and clear of the labels), while the vertical grid is there.
      EXPECT_EQ(canvas.PixelAt(kLeft + 175, r.bottom), kBlack);
      for (int y = r.bottom + 1; y < r.top - 1; ++y) EXPECT_EQ(canvas.PixelAt(kLeft + 175, y), kWhite) << y;
      EXPECT_EQ(canvas.PixelAt(kLeft + 70, r.bottom + 5), kGrey);
    }
  }
}

TEST_F(GraphTest, LiveCurveJoinsEachPointToTheLastWhateverElseWasDrawn) {
  Paint();
  EXPECT_TRUE(view.firstPointPending());
  view.SetCurvePen(kBlue);
  view.PlotPoint(canvas, Source(), 30, 0.3);  // (280, 275): only moves
  EXPECT_EQ(canvas.PixelAt(280, 275), kWhite);
  view.PlotPoint(canvas, Source(), 40, 0.3);  // (350, 275)
  // Someone else draws on the surface in between.
  canvas.SetInvert(true);
  canvas.ClearClip();
  canvas.SetPen(Pen{PS_DOT, kGrey});
  canvas.MoveTo({5, 5});
  view.PlotPoint(canvas, Source(), 50, 0.3);  // (420, 275)
  std::set<int> want;
  for (int x = 280; x < 420; ++x) want.insert(x - kLeft);
  EXPECT_EQ(ColumnsIn(kTop + 175, kBlue), want);
  EXPECT_EQ(view.curvePen(), Pen::Solid(kBlue));

  // A repaint in the middle of a run starts the live curve anew.
  Paint();
  view.PlotPoint(canvas, Source(), 60, 0.3);
  EXPECT_TRUE(ColumnsIn(kTop + 175, kBlue).empty());
  view.PlotPoint(canvas, Source(), 70, 0.3);
  EXPECT_EQ(ColumnsIn(kTop + 175, kBlue).size(), 70u);
}

}  // namespace
}  // namespace marvane
