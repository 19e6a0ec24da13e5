#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "draw/raster_canvas.h"
#include "graph/graph_view.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using namespace test;

// Compares over the size of a, so b must be at least as large; the canvases here are all 900 by
// 650. The first differing pixel in row order goes to where, which is left as it was when the
// pictures are equal.
bool SamePixels(const RasterCanvas& a, const RasterCanvas& b, std::string* where = nullptr) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) {
        if (where) *where = std::to_string(x) + "," + std::to_string(y);
        return false;
      }
  return true;
}

class MouseTest : public ::testing::Test, protected GraphScene {
 protected:
  MouseTest() {
    style.markStyle.set(PS_NULL);  // keep the plot plain, so inverted pixels are easy to name
    // 101 points, one per second at 0.5 V: point k lies at (70 + 7 k, 225).
    for (int k = 0; k <= 100; ++k) series.Append(DataPoint::Make(k, 0.5));
  }

  void Paint() { view.PaintGraph(canvas, Source(), readouts); }
  // A plain or Ctrl click at the column of point k.
  void Click(RasterCanvas& c, int k, bool ctrl = false, bool idle = true) {
    view.LeftButtonDown(c, Source(), readouts,
                        MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{kLeft + 7 * k + 1, 300}, .ctrl = ctrl},
                        idle);
  }
  void Click(int k, bool ctrl = false, bool idle = true) { Click(canvas, k, ctrl, idle); }
  // A fresh view and canvas with the graph painted, for what a sequence should give.
  RasterCanvas Painted() {
    RasterCanvas c(900, 650);
    fresh = GraphView();
    fresh.SetClientSize(view.plotRect().right + 20, view.plotRect().bottom + 25);
    fresh.SetToolbarStrip(kStrip);
    fresh.PaintGraph(c, Source(), scratch);
    return c;
  }
  void RightDrag(Point from, Point to) {
    view.RightButtonDown(canvas, MouseEvent{.kind = MouseEvent::RightDown, .pos = from}, true);
    view.MouseMove(canvas, MouseEvent{.kind = MouseEvent::Move, .pos = to, .rightButton = true}, true);
  }

  RasterCanvas canvas{900, 650};
  GraphView fresh;   // the view Painted() drew with
  Readouts scratch;  // what fresh writes
};

// One column is 100 / 700 s and one row 2 / 500 V, counted from the left and from the top, where
// the potential is highest. Columns outside the plot continue the same scale, so 70 columns left
// of it give -10 s. Values are rounded to a Real48, hence the rounded expectations for 1 / 7 and
// 0.2.
TEST_F(MouseTest, TimeAndPotentialAtPixelsAreOnTheAxesAsLabelled) {
  method.potentialShift = Real48::Saturating(0.3);  // not involved
  EXPECT_EQ(view.TimeAt(kLeft, timeAxis), 0.0);
  EXPECT_EQ(view.TimeAt(kRight, timeAxis), 100.0);
  EXPECT_EQ(view.TimeAt(kLeft + 350, timeAxis), 50.0);
  EXPECT_EQ(view.TimeAt(kLeft + 1, timeAxis), RoundToReal48(100.0 / 700));
  EXPECT_EQ(view.TimeAt(kLeft - 70, timeAxis), -10.0);
  EXPECT_EQ(view.PotentialAt(kBottom, potentialAxis), -1.0);
  EXPECT_EQ(view.PotentialAt(kTop, potentialAxis), 1.0);
  EXPECT_EQ(view.PotentialAt(kTop + 250, potentialAxis), 0.0);
  EXPECT_EQ(view.PotentialAt(kTop + 200, potentialAxis), RoundToReal48(0.2));
}

TEST_F(MouseTest, NearestPointIndexOnAShortSeries) {
  struct Case {
    int x;
    int want;
  };
  // Points are 7 columns apart, so 3 columns past point 40 still belong to it and 4 columns belong
  // to 41. Columns beyond either end give the first or the last point.
  const Case cases[] = {
      {kLeft, 0},
      {kLeft + 7 * 40, 40},
      {kLeft + 7 * 40 + 3, 40},
      {kLeft + 7 * 40 + 4, 41},
      {kLeft + 7 * 99 + 6, 100},
      {kRight, 100},
      {kRight + 500, 100},
      {kLeft - 500, 0},
      {kLeft + 7 * 63 - 3, 63},
  };
  for (const Case& c : cases) EXPECT_EQ(view.NearestPointIndex(series, timeAxis, c.x), c.want) << c.x;

  PointSeries one;
  one.Append(DataPoint::Make(42, 0));
  EXPECT_EQ(view.NearestPointIndex(one, timeAxis, kLeft + 10), 0);
  // -1 stands for no point at all, so a caller has to check it before using the index.
  EXPECT_EQ(view.NearestPointIndex(PointSeries(), timeAxis, kLeft + 10), -1);
}

TEST_F(MouseTest, NearestPointIndexKeepsTheSearchedPointOnATie) {
  // Times 0, 1, 2, 3 on a 0 .. 3 s axis; the middle column is at 1.5 s, as near to point
  // 1 as to point 2. The halving search approaches 1.5 from below and stays at point 1.
  PointSeries four;
  for (int k = 0; k < 4; ++k) four.Append(DataPoint::Make(k, 0));
  SetAxes("0", "3 s", "-1", "1 V");
  EXPECT_EQ(view.NearestPointIndex(four, timeAxis, kLeft + 350), 1);
  EXPECT_EQ(view.NearestPointIndex(four, timeAxis, kLeft + 351), 2);
}

TEST_F(MouseTest, NearestPointIndexInAFullSeriesIsTheNearestOrItsNeighbour) {
  PointSeries full;
  // The sine moves a time by at most 0.03 s, less than half the 0.1 s step, so the times still
  // ascend, as a halving search needs, but are not evenly spaced.
  for (int k = 0; k < 16300; ++k) full.Append(DataPoint::Make(0.1 * k + 0.03 * std::sin(k), 0));
  SetAxes("0", "1630 s", "-1", "1 V");
  int exact = 0;
  for (int x = kLeft; x <= kRight; x += 3) {
    const double target = view.TimeAt(x, timeAxis);
    // The reference answer, found by looking at every point. About 23 points share one column
    // here, so the search may end one point beside the nearest, and the test allows just that.
    int brute = 0;
    for (int k = 1; k < 16300; ++k)
      if (std::fabs(target - full[k].t()) < std::fabs(target - full[brute].t())) brute = k;
    const int got = view.NearestPointIndex(full, timeAxis, x);
    EXPECT_LE(std::abs(got - brute), 1) << x;
    // Counts the exact hits: a search that was off by one everywhere would pass the check above
    // but not the one after the loop.
    exact += got == brute;
  }
  EXPECT_GT(exact, 200);  // of 234 columns
}

TEST_F(MouseTest, PlainClickPlacesTheFirstCursorWithItsReadouts) {
  method.potentialShift = Real48::Saturating(0.1);  // point 40 is then shown at 0.6 V, row 200
  Paint();
  const RasterCanvas before = Painted();
  Click(40);
  const Point c{kLeft + 280, 200};
  EXPECT_EQ(view.marker1(), (Marker{40, c, true}));
  EXPECT_FALSE(view.marker2().set);
  EXPECT_EQ(readouts.time, "40.0 s");
  EXPECT_EQ(readouts.potential, "0.600 V");
  EXPECT_EQ(readouts.index, "40");
  EXPECT_EQ(readouts.charge, "");
  // The cross: move (x - 10, y), line (x + 10, y), move (x, y + 10), line (x, y - 10),
  // each pixel inverted; the middle one twice.
  EXPECT_EQ(canvas.PixelAt(c.x - 10, c.y), kCyan);
  EXPECT_EQ(canvas.PixelAt(c.x + 9, c.y), kCyan);
  EXPECT_EQ(canvas.PixelAt(c.x + 10, c.y), kRed);
  EXPECT_EQ(canvas.PixelAt(c.x, c.y), kRed);
  EXPECT_EQ(canvas.PixelAt(c.x, c.y + 10), kBlack);
  EXPECT_EQ(canvas.PixelAt(c.x, c.y - 9), kBlack);
  EXPECT_EQ(canvas.PixelAt(c.x, c.y - 10), kWhite);
  int changed = 0;
  for (int y = 0; y < 650; ++y)
    for (int x = 0; x < 900; ++x) changed += canvas.PixelAt(x, y) != before.PixelAt(x, y);
  EXPECT_EQ(changed, 20 + 20 - 2);
}

TEST_F(MouseTest, CrossesAreClippedToThePlot) {
  Paint();
  const RasterCanvas before = Painted();
  Click(0);  // point 0 lies on the left frame: its cross reaches out of the plot
  EXPECT_EQ(view.marker1().pos, (Point{kLeft, 225}));
  for (int x = kLeft - 10; x < kLeft; ++x) EXPECT_EQ(canvas.PixelAt(x, 225), before.PixelAt(x, 225)) << x;
  EXPECT_NE(canvas.PixelAt(kLeft + 5, 225), before.PixelAt(kLeft + 5, 225));
}

TEST_F(MouseTest, EachNewFirstCursorErasesTheCrossesBefore) {
  Paint();
  Click(20);
  Click(30, true);  // second cursor
  Click(50);        // a plain click starts again
  RasterCanvas want = Painted();
  fresh.LeftButtonDown(want, Source(), scratch,
                       MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{kLeft + 7 * 50 + 1, 300}}, true);
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;
  EXPECT_EQ(view.marker1().index, 50);
  EXPECT_FALSE(view.marker2().set);
  EXPECT_EQ(readouts.charge, "");
}

TEST_F(MouseTest, CtrlClickWithoutAFirstCursorPlacesTheFirst) {
  Paint();
  Click(20, true);
  EXPECT_TRUE(view.marker1().set);
  EXPECT_EQ(view.marker1().index, 20);
  EXPECT_FALSE(view.marker2().set);
  EXPECT_EQ(readouts.charge, "");
}

TEST_F(MouseTest, CtrlClickPlacesTheSecondCursorAndShowsTheCharge) {
  method.potentialShift = Real48::Saturating(0.1);
  Paint();
  Click(10);
  Click(12, true);  // two seconds of a flat 0.5 V curve shown at 0.6 V
  EXPECT_EQ(readouts.charge, "Charge  1.200 Vs");
  EXPECT_EQ(readouts.time, "12.0 s");
  EXPECT_EQ(readouts.index, "12");
  EXPECT_EQ(view.marker2(), (Marker{12, Point{kLeft + 84, 200}, true}));
  EXPECT_TRUE(view.marker1().set);

  Click(14, true);  // moves the second cursor
  EXPECT_EQ(readouts.charge, "Charge  2.400 Vs");
  RasterCanvas want = Painted();
  fresh.LeftButtonDown(want, Source(), scratch,
                       MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{kLeft + 7 * 10 + 1, 300}}, true);
  fresh.LeftButtonDown(want, Source(), scratch,
                       MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{kLeft + 7 * 14 + 1, 300}, .ctrl = true},
                       true);
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;

  Click(10, true);  // on the first cursor's point
  EXPECT_EQ(readouts.charge, "Charge  0.000 uVs");
}

TEST(ChargeText, TrapezoidsOverTheShownPotentialsInTheFittingUnit) {
  struct Case {
    std::vector<std::pair<double, double>> points;  // (t, v)
    double shift;
    std::size_t i1, i2;
    const char* want;
  };
  // Each interval adds its length times the mean of its two shown potentials. The unit follows the
  // size of the result without its sign: Vs, mVs or uVs, with 0 in uVs. Three decimals are kept up
  // to and including 10, two up to 100 and one above, so 10 gives "10.000", 10.5 gives "10.50" and
  // -0.25 gives "-250.0 mVs".
  const Case cases[] = {
      {{{0, 0.5}, {2, 0.5}}, 0.1, 0, 1, "Charge  1.200 Vs"},
      {{{0, 0.5}, {2, 0.5}}, 0.1, 1, 0, "Charge  1.200 Vs"},  // either order
      {{{0, 75}, {2, 75}}, 0, 0, 1, "Charge  150.0 Vs"},
      {{{0, 5}, {2, 5}}, 0, 0, 1, "Charge  10.000 Vs"},  // 10 exactly keeps three decimals
      {{{0, 5.25}, {2, 5.25}}, 0, 0, 1, "Charge  10.50 Vs"},
      {{{0, 50}, {2, 50}}, 0, 0, 1, "Charge  100.00 Vs"},
      {{{0, 0}, {1, 1}, {2, 0}}, 0, 0, 2, "Charge  1.000 Vs"},
      {{{0, 0.0015}, {1, 0.0015}}, 0, 0, 1, "Charge  1.500 mVs"},
      {{{0, -0.25}, {1, -0.25}}, 0, 0, 1, "Charge  -250.0 mVs"},
      {{{0, 0.000002}, {1, 0.000002}}, 0, 0, 1, "Charge  2.000 uVs"},
      {{{0, 0.5}, {1, 0.7}}, 0, 1, 1, "Charge  0.000 uVs"},
      {{{0, 0.3}, {1, -0.3}, {2, 0.3}}, 0, 0, 2, "Charge  0.000 uVs"},
      {{{0, -2}, {1, -2}}, 0, 0, 1, "Charge  -2.000 Vs"},
  };
  for (const Case& c : cases) {
    PointSeries s;
    for (auto [t, v] : c.points) s.Append(DataPoint::Make(t, v));
    // The shift is rounded as the method's stored one would be, so the sums start from the same
    // value as in use.
    EXPECT_EQ(ChargeText(s, c.i1, c.i2, RoundToReal48(c.shift)), c.want) << c.want;
  }
}

TEST_F(MouseTest, RepaintForgetsTheCursorsAndEmptiesTheReadouts) {
  Paint();
  Click(10);
  Click(12, true);
  Paint();
  EXPECT_EQ(view.marker1().pos, (Point{-1, -1}));
  EXPECT_EQ(view.marker2().pos, (Point{-1, -1}));
  EXPECT_FALSE(view.marker1().set);
  EXPECT_FALSE(view.marker2().set);
  EXPECT_TRUE(readouts.AllEmpty());
  Click(13, true);  // no first cursor any more: a Ctrl click places it
  EXPECT_EQ(readouts.charge, "");
}

TEST_F(MouseTest, PressesMovesAndRightReleaseAreIgnoredUnlessIdle) {
  Paint();
  const RasterCanvas before = Painted();
  const Point inside{kLeft + 100, kTop + 100};
  const std::vector<std::function<void()>> gestures = {
      [&] { Click(20, false, false); },
      [&] {
        view.LeftButtonDown(canvas, Source(), readouts,
                            MouseEvent{.kind = MouseEvent::LeftDown, .pos = inside, .shift = true}, false);
      },
      [&] { view.RightButtonDown(canvas, MouseEvent{.kind = MouseEvent::RightDown, .pos = inside}, false); },
      [&] {
        view.MouseMove(
            canvas,
            MouseEvent{.kind = MouseEvent::Move, .pos = inside, .leftButton = true, .rightButton = true, .shift = true},
            false);
      },
  };
  for (const auto& g : gestures) g();
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, before, &where)) << where;
  EXPECT_FALSE(view.marker1().set);
  EXPECT_FALSE(view.bandActive());
  EXPECT_TRUE(readouts.time.empty());

  // A band started while idle is not zoomed by a release during a run.
  RightDrag(inside, {kLeft + 300, kTop + 300});
  EXPECT_EQ(view.RightButtonUp(canvas, false, method, timeAxis, potentialAxis), GraphRequest{});
  EXPECT_EQ(method.timeMaxText.str(), "100 s");
  EXPECT_TRUE(view.bandActive());
}

TEST_F(MouseTest, PressesOutsideThePlotOrOnAnEmptySeriesDoNothing) {
  Paint();
  const RasterCanvas before = Painted();
  // The frame lines do not belong to the plot for a press: it must lie strictly between kLeft and
  // kRight and between kTop and kBottom.
  for (Point p : {Point{kLeft, 300}, Point{kRight, 300}, Point{300, kTop}, Point{300, kBottom}, Point{10, 10}})
    view.LeftButtonDown(canvas, Source(), readouts, MouseEvent{.kind = MouseEvent::LeftDown, .pos = p}, true);
  series.Clear();
  Paint();
  view.LeftButtonDown(canvas, Source(), readouts, MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{300, 300}},
                      true);
  view.LeftButtonDown(canvas, Source(), readouts,
                      MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{300, 300}, .shift = true}, true);
  std::string where;
  // Painted() is called after the series was cleared, so the reference is the graph without a
  // curve.
  EXPECT_TRUE(SamePixels(canvas, Painted(), &where)) << where;
  EXPECT_FALSE(view.marker1().set);
}

// The pixels of a one-row zero-level line across the plot at row y, inverted.
void InvertRow(RasterCanvas& c, int y) { c.InvertRect(Rect{kLeft, y, kRight, y + 1}); }

TEST_F(MouseTest, ZeroLevelLineFollowsTheMouseWithShiftAndTheLeftButton) {
  Paint();
  view.LeftButtonDown(canvas, Source(), readouts,
                      MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{300, 250}, .shift = true}, true);
  RasterCanvas want = Painted();
  InvertRow(want, 250);
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;
  // The level line is kept in the same rectangle as the zoom band, as a band one row high across
  // the plot. Whatever changes one must therefore allow for the other being held there.
  EXPECT_EQ(view.bandRect(), (Rect{kLeft, 250, kRight, 251}));

  view.MouseMove(canvas,
                 MouseEvent{.kind = MouseEvent::Move, .pos = Point{320, 400}, .leftButton = true, .shift = true}, true);
  // The line moves by inverting its old row back and then the new one, so row 250 must look
  // untouched again.
  want = Painted();
  InvertRow(want, 400);
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;

  // On the frame's last row the line is not drawn, the old one still goes.
  view.MouseMove(
      canvas, MouseEvent{.kind = MouseEvent::Move, .pos = Point{320, kBottom - 1}, .leftButton = true, .shift = true},
      true);
  EXPECT_TRUE(SamePixels(canvas, Painted(), &where)) << where;
  view.MouseMove(canvas,
                 MouseEvent{.kind = MouseEvent::Move, .pos = Point{320, 300}, .leftButton = true, .shift = true}, true);
  want = Painted();
  InvertRow(want, 300);
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;

  // Without Shift the move leaves the line as it is.
  view.MouseMove(canvas, MouseEvent{.kind = MouseEvent::Move, .pos = Point{320, 350}, .leftButton = true}, true);
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;
}

TEST_F(MouseTest, AnOverlayIsErasedOnlyWhereItIsShown) {
  // A band dragged and then painted over, and a level line pressed on the frame's last
  // row: in both cases the next step of a level drag shows its own line and nothing else.
  Paint();
  // No release follows, so the view still holds this rectangle when Paint covers its pixels.
  // Inverting it again on the next move would draw the band instead of erasing it.
  RightDrag({kLeft + 10, kTop + 10}, {kLeft + 200, kTop + 150});
  Paint();
  view.MouseMove(canvas,
                 MouseEvent{.kind = MouseEvent::Move, .pos = Point{300, 320}, .leftButton = true, .shift = true}, true);
  RasterCanvas want = Painted();
  InvertRow(want, 320);
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;

  Paint();
  // The last row is the case where a line is remembered but not drawn. Erasing it on the move
  // would invert a row that was never inverted.
  view.LeftButtonDown(canvas, Source(), readouts,
                      MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{300, kBottom - 1}, .shift = true}, true);
  view.MouseMove(canvas,
                 MouseEvent{.kind = MouseEvent::Move, .pos = Point{300, 330}, .leftButton = true, .shift = true}, true);
  want = Painted();
  InvertRow(want, 330);
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;
}

// The new shift is the old one minus the level shown at the released row. With a shift of 0.3 and
// row kTop + 200, which is 1 - 200 * 0.004 = 0.2 V, it becomes 0.1. The method is to be stored
// only when the shift was set; a release on the left or right border asks for a repaint alone, and
// one without Shift for nothing.
TEST_F(MouseTest, ShiftReleaseMakesTheLevelAtItsRowTheNewZero) {
  struct Case {
    double shiftBefore;
    Point p;
    bool shift;
    GraphRequest want;
    double shiftAfter;
  };
  const GraphRequest store{.storeMethod = true, .repaint = true};
  const GraphRequest repaint{.repaint = true};
  const Case cases[] = {
      {0, {300, kTop + 250}, true, store, 0},                                               // on the zero line: level 0
      {0, {300, kTop + 200}, true, store, -0.2},                                            // first grid line above it
      {0.3, {300, kTop + 200}, true, store, 0.1},  {0, {300, kTop + 500}, true, store, 1},  // the bottom row: level -1
      {0, {300, kTop - 50}, true, store, -1.2},    // rows above the plot count too
      {0, {kLeft, kTop + 200}, true, repaint, 0},  // on the left border: repaint only
      {0, {kRight, kTop + 200}, true, repaint, 0}, {0, {300, kTop + 200}, false, GraphRequest{}, 0},
  };
  for (const Case& c : cases) {
    method.potentialShift = Real48::Saturating(c.shiftBefore);
    EXPECT_EQ(
        view.LeftButtonUp(MouseEvent{.kind = MouseEvent::LeftUp, .pos = c.p, .shift = c.shift}, potentialAxis, method),
        c.want)
        << c.p.x << "," << c.p.y;
    EXPECT_NEAR(method.potentialShift.ToDouble(), c.shiftAfter, 1e-11) << c.p.x << "," << c.p.y;
  }
  // Shown potential at the released row becomes 0: the zero line moves there.
  Paint();
  method.potentialShift = Real48{};
  view.LeftButtonUp(MouseEvent{.kind = MouseEvent::LeftUp, .pos = Point{300, kTop + 200}, .shift = true}, potentialAxis,
                    method);
  // The release at level 0.2 made the shift -0.2, so a measured 0.2 V is now shown as 0 V, in the
  // middle row of the -1 to 1 V axis.
  EXPECT_EQ(view.PointPixel(Source(), 0, 0.2).y, kTop + 250);
}

TEST_F(MouseTest, ShiftReleaseOnAPlotWithoutHeightOnlyRepaints) {
  // A height of 125 less the margin of 25 puts the bottom of the plot at its top, row 100. Without
  // any height a row has no potential, so the shift must stay as it is.
  view.SetClientSize(790, 125);
  method.potentialShift = Real48::Saturating(0.25);
  EXPECT_EQ(view.LeftButtonUp(MouseEvent{.kind = MouseEvent::LeftUp, .pos = Point{300, 110}, .shift = true},
                              potentialAxis, method),
            GraphRequest{.repaint = true});
  EXPECT_EQ(method.potentialShift.ToDouble(), RoundToReal48(0.25));
}

TEST_F(MouseTest, RightDragDrawsTheBandClampedToThePlot) {
  Paint();
  view.RightButtonDown(canvas, MouseEvent{.kind = MouseEvent::RightDown, .pos = Point{kLeft + 50, kTop + 40}}, true);
  // A press alone gives a band without width or height at that point; it already counts as active,
  // which later moves depend on.
  EXPECT_EQ(view.bandRect(), (Rect{kLeft + 50, kTop + 40, kLeft + 50, kTop + 40}));
  EXPECT_TRUE(view.bandActive());
  view.MouseMove(canvas, MouseEvent{.kind = MouseEvent::Move, .pos = Point{kLeft + 90, kTop + 70}, .rightButton = true},
                 true);
  view.MouseMove(
      canvas, MouseEvent{.kind = MouseEvent::Move, .pos = Point{kRight + 90, kBottom + 70}, .rightButton = true}, true);
  EXPECT_EQ(view.bandRect(), (Rect{kLeft + 50, kTop + 40, kRight, kBottom}));
  RasterCanvas want = Painted();
  // Inverting only the final rectangle is enough for the reference: the smaller band of the first
  // move must have been erased before the larger one was drawn.
  want.InvertRect(view.bandRect());
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, want, &where)) << where;

  // A press outside the plot keeps its corner outside.
  view.RightButtonDown(canvas, MouseEvent{.kind = MouseEvent::RightDown, .pos = Point{kRight + 30, kTop - 20}}, true);
  // The rectangle comes out with its sides reversed. The press at (800, 80) gives left 800 but
  // right 770, and top 100 but bottom 80: left and top are not let below the plot's start, right
  // and bottom not beyond its end.
  EXPECT_EQ(view.bandRect(), (Rect{kRight + 30, kTop, kRight, kTop - 20}));

  // A move with the right button but no band started is ignored.
  GraphView other;
  other.SetClientSize(790, 625);
  other.MouseMove(canvas, MouseEvent{.kind = MouseEvent::Move, .pos = Point{kLeft + 5, kTop + 5}, .rightButton = true},
                  true);
  EXPECT_EQ(other.bandRect(), Rect{});
}

// The axis texts of a band without width or height would have equal ends, so the release ends the
// band and leaves the method and the zoom state alone.
TEST_F(MouseTest, EmptyBandDoesNotZoom) {
  const MethodRecord before = method;
  RightDrag({kLeft + 10, kTop + 10}, {kLeft + 10 + 350, kTop + 10});  // no height
  EXPECT_EQ(view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis), GraphRequest{});
  RightDrag({kLeft + 10, kTop + 10}, {kLeft + 10, kTop + 300});  // no width
  EXPECT_EQ(view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis), GraphRequest{});
  EXPECT_EQ(method, before);
  EXPECT_FALSE(view.zoomed());
  EXPECT_FALSE(view.bandActive());
}

TEST_F(MouseTest, ZoomWritesTheBandsAxisTextsAndParsesThem) {
  const MethodRecord before = method;
  Paint();
  // Columns 70 and 140 from the left are 10 and 20 s at 7 columns a second. Rows 50 and 100 from
  // the top are 0.8 and 0.6 V at 4 mV a row, so the upper edge gives the maximum.
  RightDrag({kLeft + 70, kTop + 50}, {kLeft + 140, kTop + 100});
  EXPECT_EQ(view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis), GraphRequest{.repaint = true});
  // Only the maximum text carries the unit; the minimum is a bare number in that same unit.
  EXPECT_EQ(method.timeMinText.str(), "10.0");
  EXPECT_EQ(method.timeMaxText.str(), "20.0 s");
  EXPECT_EQ(method.potentialMinText.str(), "0.600");
  EXPECT_EQ(method.potentialMaxText.str(), "0.800 V");
  EXPECT_EQ(timeAxis.minValue, 10.0);
  EXPECT_EQ(timeAxis.maxValue, 20.0);
  EXPECT_NEAR(potentialAxis.minValue, 0.6, 1e-11);
  EXPECT_NEAR(potentialAxis.maxValue, 0.8, 1e-11);
  EXPECT_TRUE(view.zoomed());
  // The texts from before the zoom are kept in the order time minimum, time maximum, potential
  // minimum, potential maximum; RestoreZoom and EndZoomForRun go back to them.
  EXPECT_EQ(view.savedAxisTexts()[0], before.timeMinText);
  EXPECT_EQ(view.savedAxisTexts()[1], before.timeMaxText);
  EXPECT_EQ(view.savedAxisTexts()[2], before.potentialMinText);
  EXPECT_EQ(view.savedAxisTexts()[3], before.potentialMaxText);
}

TEST_F(MouseTest, ZoomTwiceThenUndoGivesTheTextsFromBeforeTheFirstZoom) {
  const MethodRecord before = method;
  Paint();
  RightDrag({kLeft + 70, kTop + 50}, {kLeft + 420, kTop + 400});
  view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis);
  Paint();
  RightDrag({kLeft + 100, kTop + 100}, {kLeft + 200, kTop + 200});
  view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis);
  EXPECT_NE(method.timeMinText, before.timeMinText);
  // The second zoom must not save the texts of the first, or the undo would lead only one step
  // back.
  EXPECT_EQ(view.savedAxisTexts()[1], before.timeMaxText);

  // The double click only asks for the undo and changes nothing itself; the caller has to follow
  // with RestoreZoom.
  const GraphRequest r =
      view.LeftDoubleClick(MouseEvent{.kind = MouseEvent::LeftDoubleClick, .pos = Point{kLeft + 300, kTop + 300}});
  EXPECT_EQ(r, (GraphRequest{.restoreZoom = true, .repaint = true}));
  view.RestoreZoom(method, timeAxis, potentialAxis);
  EXPECT_EQ(method, before);
  EXPECT_EQ(timeAxis.minValue, 0.0);
  EXPECT_EQ(timeAxis.maxValue, 100.0);
  EXPECT_EQ(potentialAxis.minValue, -1.0);
  EXPECT_FALSE(view.zoomed());
  method.timeMaxText.set("50 s");  // not zoomed: a further undo leaves the texts alone
  view.RestoreZoom(method, timeAxis, potentialAxis);
  EXPECT_EQ(method.timeMaxText.str(), "50 s");
}

TEST_F(MouseTest, ZoomWhoseTextsWouldNotFitIsRefused) {
  SetAxes("0", "1e20 s", "-1", "1 V");
  const MethodRecord before = method;
  // A refused zoom must leave no trace, so the method and the axis are compared with copies from
  // before the drag and the canvas with a plain painting.
  const AxisRange timeBefore = timeAxis;
  Paint();
  const RasterCanvas painted = Painted();
  // Up to 5.1e19 s: 20 digits and the unit.
  RightDrag({kLeft + 10, kTop + 10}, {kLeft + 360, kTop + 200});
  EXPECT_EQ(view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis), GraphRequest{});
  EXPECT_EQ(method, before);
  EXPECT_EQ(timeAxis.maxValue, timeBefore.maxValue);
  EXPECT_FALSE(view.zoomed());
  EXPECT_FALSE(view.bandActive());
  std::string where;
  EXPECT_TRUE(SamePixels(canvas, painted, &where)) << where;  // the band is gone
  // A narrower band fits exactly and zooms: about 7.1e17 s, 18 digits and the unit.
  RightDrag({kLeft + 1, kTop + 10}, {kLeft + 5, kTop + 200});
  // Five columns of 1e20 / 700 s each give a text of 20 characters with the blank and the unit,
  // which still fits; the refused one needed 22.
  EXPECT_EQ(view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis), GraphRequest{.repaint = true});
  const std::string max = method.timeMaxText.str();
  // Only the first nine digits are compared, since a Real48 holds about eleven and the rest of the
  // 18 are not exact.
  EXPECT_EQ(max.substr(0, 9), "714285714");
  EXPECT_EQ(max.size(), 20u);
  EXPECT_EQ(method.potentialMaxText.str(), "0.960 V");
}

TEST_F(MouseTest, DoubleClickRegions) {
  struct Case {
    Point p;
    AxisDialog dialog;
    bool restore;
  };
  // The undo is asked for at any place not right of kRight and not above kTop, margins included. A
  // dialog comes on top of it: the potential axis for the strip left of the plot down to kBottom,
  // the time axis from row kBottom downwards between kLeft and kRight. The corner at (kLeft,
  // kBottom) belongs to the time axis.
  const Case cases[] = {
      {{kLeft - 5, kTop + 5}, AxisDialog::Potential, true},
      {{kLeft - 5, kTop}, AxisDialog::Potential, true},
      {{kLeft - 5, kBottom}, AxisDialog::Potential, true},
      {{kLeft - 5, kBottom + 1}, AxisDialog::None, true},  // below left: only the undo
      {{kLeft - 5, kTop - 1}, AxisDialog::None, false},
      {{kLeft, kBottom}, AxisDialog::Time, true},
      {{kRight, kBottom + 20}, AxisDialog::Time, true},
      {{kLeft + 5, kBottom - 1}, AxisDialog::None, true},  // in the plot
      {{kRight + 1, kBottom + 20}, AxisDialog::None, false},
      {{kRight + 5, kTop + 5}, AxisDialog::None, false},
      {{kLeft + 5, kTop - 1}, AxisDialog::None, false},
  };
  for (const Case& c : cases) {
    const GraphRequest r = view.LeftDoubleClick(MouseEvent{.kind = MouseEvent::LeftDoubleClick, .pos = c.p});
    EXPECT_EQ(r.openDialog, c.dialog) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r.restoreZoom, c.restore) << c.p.x << "," << c.p.y;
    // A repaint is asked for exactly when the undo is, whether or not a dialog is to open.
    EXPECT_EQ(r.repaint, c.restore) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(r.storeMethod);
  }
}

TEST_F(MouseTest, RunStartEndsTheZoomWithTheSavedTimeMaximum) {
  Paint();
  RightDrag({kLeft + 70, kTop + 50}, {kLeft + 140, kTop + 100});
  view.RightButtonUp(canvas, true, method, timeAxis, potentialAxis);
  // A run is shown from its start, so the time minimum becomes "0" in either case, while the
  // maximum comes from the saved texts only if a zoom was active. The zoom is over after this, and
  // a later undo has nothing to restore.
  view.EndZoomForRun(method, timeAxis);
  EXPECT_EQ(method.timeMinText.str(), "0");
  EXPECT_EQ(method.timeMaxText.str(), "100 s");
  EXPECT_EQ(method.potentialMinText.str(), "0.600");  // the potential texts stay zoomed
  EXPECT_EQ(method.potentialMaxText.str(), "0.800 V");
  EXPECT_EQ(timeAxis.minValue, 0.0);
  EXPECT_EQ(timeAxis.maxValue, 100.0);
  EXPECT_FALSE(view.zoomed());

  SetAxes("5", "50 s", "-1", "1 V");  // not zoomed: only the minimum becomes 0
  view.EndZoomForRun(method, timeAxis);
  EXPECT_EQ(method.timeMinText.str(), "0");
  EXPECT_EQ(method.timeMaxText.str(), "50 s");
  EXPECT_EQ(timeAxis.minValue, 0.0);
}

}  // namespace
}  // namespace marvane
