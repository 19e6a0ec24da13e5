#include "draw/raster_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "graph_test_support.h"

namespace marvane {
namespace {

using namespace test;

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel of the canvas that is not white.
PixelSet Marked(const RasterCanvas& c) {
  PixelSet s;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.PixelAt(x, y) != kWhite) s.insert({x, y});
  return s;
}

// Walks the line step by step from its start, without any clipping arithmetic: the
// displacement on the shorter axis grows by one whenever d / n, summed up from one half,
// passes a whole number. Pixels outside clip are dropped.
PixelSet ReferenceLine(Point a, Point b, const Rect& clip) {
  PixelSet s;
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
  const long long dy = std::llabs(static_cast<long long>(b.y) - a.y);
  const long long sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long n = xMajor ? dx : dy, d = xMajor ? dy : dx;
  long long acc = n;  // 2 n times (i * d / n + 1/2), minus what was carried
  long long offset = 0;
  for (long long i = 0; i < n; ++i) {
    while (acc >= 2 * n) {
      acc -= 2 * n;
      ++offset;
    }
    const long long x = a.x + sx * (xMajor ? i : offset);
    const long long y = a.y + sy * (xMajor ? offset : i);
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) s.insert({int(x), int(y)});
    acc += 2 * d;
  }
  return s;
}

TEST(RasterCanvas, RectangleCoversLeftToRightMinusOne) {
  RasterCanvas c(20, 20);
  c.SetPen(Pen::Solid(kBlack));
  c.Rectangle(Rect{3, 4, 10, 9}, kRed);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool outline = (x == 3 || x == 9) && y >= 4 && y <= 8 ? true : (y == 4 || y == 8) && x >= 3 && x <= 9;
      const bool inside = x > 3 && x < 9 && y > 4 && y < 8;
      const COLORREF want = outline ? kBlack : inside ? kRed : kWhite;
      ASSERT_EQ(c.PixelAt(x, y), want) << x << "," << y;
    }
}

TEST(RasterCanvas, ReversedRectangleIsDrawnWithItsEndsSwapped) {
  RasterCanvas a(20, 20), b(20, 20);
  for (RasterCanvas* c : {&a, &b}) c->SetPen(Pen::Solid(kBlack));
  a.Rectangle(Rect{3, 4, 10, 9}, kRed);
  b.Rectangle(Rect{10, 9, 3, 4}, kRed);
  EXPECT_EQ(Marked(a), Marked(b));
  EXPECT_FALSE(Marked(a).empty());
}

TEST(RasterCanvas, NullPenRectangleFillsOnlyTheInside) {
  RasterCanvas c(10, 10);
  c.SetPen(Pen{PS_NULL, kBlack});
  c.Rectangle(Rect{1, 1, 5, 5}, kRed);
  EXPECT_EQ(Marked(c), (PixelSet{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
}

TEST(RasterCanvas, LinesLeaveOutTheirEndPixel) {
  struct Case {
    Point a, b;
    PixelSet want;
  };
  const Case cases[] = {
      {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {{6, 3}, {2, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
      {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
      {{4, 4}, {4, 1}, {{4, 4}, {4, 3}, {4, 2}}},
      {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
      {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // half a step rounds away from the start
      {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
      {{2, 0}, {3, 5}, {{2, 0}, {2, 1}, {2, 2}, {3, 3}, {3, 4}}},
      {{5, 5}, {5, 5}, {}},
  };
  for (const Case& k : cases) {
    RasterCanvas c(10, 10);
    c.SetPen(Pen::Solid(kRed));
    c.MoveTo(k.a);
    c.LineTo(k.b);
    EXPECT_EQ(Marked(c), k.want) << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y;
    EXPECT_EQ(c.CurrentPosition(), k.b);
  }
}

TEST(RasterCanvas, ClippedLinesKeepThePixelsOfTheWholeLine) {
  struct Case {
    Point a, b;
  };
  const Case cases[] = {
      {{10, -32000}, {50, 60}},
      {{50, 60}, {10, -32000}},
      {{-5000, 37}, {90, 12}},
      {{63, 32000}, {64, -32000}},
      {{-100000, -99999}, {100000, 100001}},
      {{0, 0}, {99, 99}},
      {{120, 40}, {-30, 45}},
      {{2000000, 5}, {-2000000, 70}},
      {{30, 20}, {31, 80}},
  };
  const Rect clips[] = {{0, 0, 100, 100}, {20, 10, 70, 60}, {40, 40, 41, 41}, {60, 60, 50, 50}};
  for (const Case& k : cases)
    for (const Rect& clip : clips) {
      RasterCanvas c(100, 100);
      c.SetPen(Pen::Solid(kBlue));
      c.SetClip(clip);
      c.MoveTo(k.a);
      c.LineTo(k.b);
      const Rect visible = clip.Normalized();
      EXPECT_EQ(Marked(c), ReferenceLine(k.a, k.b, visible))
          << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y << " clip " << clip.left << "," << clip.top;
    }
}

// Lines whose ends lie near the ends of the 32-bit range, where the pixels are known in
// closed form: the diagonal, and the slope 1/2 through the origin (y = floor((x + 1) / 2)).
TEST(RasterCanvas, LinesFromTheEndsOfTheCoordinateRange) {
  RasterCanvas diagonal(50, 50), half(50, 50);
  for (RasterCanvas* c : {&diagonal, &half}) c->SetPen(Pen::Solid(kBlue));
  diagonal.MoveTo({-2000000000, -2000000000});
  diagonal.LineTo({2000000000, 2000000000});
  half.MoveTo({-2000000000, -1000000000});
  half.LineTo({2000000000, 1000000000});
  PixelSet wantDiagonal, wantHalf;
  for (int x = 0; x < 50; ++x) {
    wantDiagonal.insert({x, x});
    if ((x + 1) / 2 < 50) wantHalf.insert({x, (x + 1) / 2});
  }
  EXPECT_EQ(Marked(diagonal), wantDiagonal);
  EXPECT_EQ(Marked(half), wantHalf);
}

TEST(RasterCanvas, DottedAndDashedPensPaintTheirGapsInTheBackground) {
  struct Case {
    std::int16_t style;
    const char* pattern;  // one letter per pixel from the start: o on, g gap
  };
  const Case cases[] = {
      {PS_SOLID, "oooooooooooooooooooo"},
      {PS_DOT, "oggoggoggoggoggoggog"},
      {PS_DASH,
       "ooooooggg"
       "ooooooggg"
       "oo"},
  };
  for (const Case& k : cases) {
    RasterCanvas c(30, 3);
    c.SetPen(Pen{k.style, kRed});
    c.SetBackgroundColor(kYellow);
    c.MoveTo({2, 1});
    c.LineTo({22, 1});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(c.PixelAt(2 + i, 1), k.pattern[i] == 'o' ? kRed : kYellow) << i;
    EXPECT_EQ(c.PixelAt(22, 1), kWhite);
  }
}

TEST(RasterCanvas, PatternRunsOnAcrossLinesAndRestartsAtMoveTo) {
  RasterCanvas c(20, 20);
  c.SetPen(Pen{PS_DOT, kRed});
  c.SetBackgroundColor(kYellow);
  c.MoveTo({0, 0});
  c.LineTo({4, 0});  // steps 0..3: on gap gap on
  c.LineTo({4, 4});  // steps 4..7 continue: gap gap on gap
  EXPECT_EQ(c.PixelAt(3, 0), kRed);
  EXPECT_EQ(c.PixelAt(4, 0), kYellow);
  EXPECT_EQ(c.PixelAt(4, 1), kYellow);
  EXPECT_EQ(c.PixelAt(4, 2), kRed);
  c.MoveTo({10, 5});
  c.LineTo({10, 8});
  EXPECT_EQ(c.PixelAt(10, 5), kRed);
  EXPECT_EQ(c.PixelAt(10, 6), kYellow);
}

TEST(RasterCanvas, NullPenDrawsNoLine) {
  RasterCanvas c(10, 10);
  c.SetPen(Pen{PS_NULL, kRed});
  c.MoveTo({0, 5});
  c.LineTo({9, 5});
  c.SetInvert(true);
  c.LineTo({0, 0});
  EXPECT_TRUE(Marked(c).empty());
}

TEST(RasterCanvas, InvertingTwiceGivesBackEveryPixel) {
  RasterCanvas c(40, 40);
  c.SetPen(Pen::Solid(kBlack));
  c.Rectangle(Rect{5, 5, 30, 30}, kBlue);
  c.SetPen(Pen{PS_DOT, kRed});
  c.MoveTo({0, 0});
  c.LineTo({39, 17});
  const PixelSet before = Marked(c);
  std::vector<COLORREF> saved;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) saved.push_back(c.PixelAt(x, y));

  c.SetInvert(true);
  c.SetPen(Pen::Solid(kRed));  // colour and style do not matter when inverting
  c.MoveTo({2, 20});
  c.LineTo({37, 25});
  c.InvertRect(Rect{10, 12, 3, 2});
  c.Rectangle(Rect{20, 20, 35, 38}, kRed);
  EXPECT_EQ(c.PixelAt(2, 20), COLORREF::Rgb(0, 0, 0));     // white inverted
  EXPECT_EQ(c.PixelAt(6, 6), COLORREF::Rgb(255, 255, 0));  // blue inverted
  EXPECT_EQ(c.PixelAt(20, 37), COLORREF::Rgb(0, 0, 0));    // outline and inside alike
  EXPECT_EQ(c.PixelAt(25, 25), COLORREF::Rgb(255, 255, 0));
  c.MoveTo({2, 20});
  c.LineTo({37, 25});
  c.InvertRect(Rect{3, 2, 10, 12});
  c.Rectangle(Rect{20, 20, 35, 38}, kBlack);
  std::size_t i = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(c.PixelAt(x, y), saved[i++]) << x << "," << y;
}

TEST(RasterCanvas, ClipLimitsEveryDrawingAndAnEmptyClipAll) {
  RasterCanvas c(30, 30);
  c.SetClip(Rect{20, 20, 10, 10});  // reversed: 10 .. 19 both ways
  c.SetPen(Pen::Solid(kBlack));
  c.Rectangle(Rect{0, 0, 30, 30}, kRed);
  c.MoveTo({0, 15});
  c.LineTo({30, 15});
  c.InvertRect(Rect{0, 0, 30, 30});
  c.SetBackgroundColor(kBlue);
  c.DrawText("xxxxxxxx", Rect{0, 0, 30, 30}, TextAlign::Left);
  for (const auto& [x, y] : Marked(c)) EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
  EXPECT_EQ(c.PixelAt(10, 17), COLORREF::Rgb(0, 255, 255));  // red fill, then inverted
  EXPECT_EQ(c.PixelAt(15, 10), kBlue);                       // text background

  RasterCanvas none(30, 30);
  none.SetClip(Rect{5, 5, 5, 20});
  none.SetPen(Pen::Solid(kBlack));
  none.Rectangle(Rect{0, 0, 30, 30}, kRed);
  none.InvertRect(Rect{0, 0, 30, 30});
  EXPECT_TRUE(Marked(none).empty());
  none.ClearClip();
  none.InvertRect(Rect{0, 0, 1, 1});
  EXPECT_EQ(Marked(none), (PixelSet{{0, 0}}));
}

TEST(RasterCanvas, TextIsClippedToItsRectangleOnAnOpaqueBackground) {
  RasterCanvas c(120, 40);
  c.SetBackgroundColor(kYellow);
  c.SetTextColor(kBlue);
  // 6 cells of 8 pixels right-aligned to 60 start at 12 and are cut at the left at 20.
  c.DrawText("ab  cd", Rect{20, 10, 60, 20}, TextAlign::Right);
  for (const auto& [x, y] : Marked(c)) EXPECT_TRUE(x >= 20 && x < 60 && y >= 10 && y < 20) << x << "," << y;
  EXPECT_EQ(c.PixelAt(20, 10), kYellow);  // cell background
  EXPECT_EQ(c.PixelAt(21, 13), kBlue);    // 'b' in cell 20 .. 27; 'a' (12 .. 19) is cut off
  EXPECT_EQ(c.PixelAt(45, 13), kBlue);    // 'c' in cell 4 (44 .. 51)
  EXPECT_EQ(c.PixelAt(37, 13), kYellow);  // a space
  // Left-aligned short text paints the background behind its cells only.
  RasterCanvas d(120, 40);
  d.SetBackgroundColor(kYellow);
  d.DrawText("a", Rect{10, 10, 60, 30}, TextAlign::Left);
  EXPECT_EQ(d.PixelAt(17, 25), kYellow);
  EXPECT_EQ(d.PixelAt(18, 10), kWhite);
  EXPECT_EQ(d.PixelAt(10, 26), kWhite);
}

// One cell per character of UTF-8 text: "5 µs" is four cells (0 .. 31), not five.
TEST(RasterCanvas, TextHasOneCellPerCharacter) {
  RasterCanvas c(120, 40);
  c.SetBackgroundColor(kYellow);
  c.SetTextColor(kBlue);
  c.DrawText("5 \xC2\xB5s", Rect{0, 0, 120, 20}, TextAlign::Left);
  EXPECT_EQ(c.PixelAt(9, 5), kYellow);  // the space
  EXPECT_EQ(c.PixelAt(17, 5), kBlue);   // µ in cell 16 .. 23
  EXPECT_EQ(c.PixelAt(25, 5), kBlue);   // s in cell 24 .. 31
  EXPECT_EQ(c.PixelAt(32, 0), kWhite);  // nothing after the fourth cell
  RasterCanvas right(120, 40);
  right.SetBackgroundColor(kYellow);
  right.DrawText("\xC3\x9F", Rect{0, 0, 100, 20}, TextAlign::Right);  // ß: one cell, 92 .. 99
  EXPECT_EQ(right.PixelAt(92, 0), kYellow);
  EXPECT_EQ(right.PixelAt(91, 0), kWhite);
}

TEST(RasterCanvas, PixelsOutsideTheSurfaceHaveNoColour) {
  RasterCanvas c(4, 3, kBlack);
  EXPECT_EQ(c.Width(), 4);
  EXPECT_EQ(c.Height(), 3);
  EXPECT_EQ(c.PixelAt(3, 2), kBlack);
  for (auto [x, y] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) EXPECT_EQ(c.PixelAt(x, y).value.get(), 0xFFFFFFFFu);
  c.Fill(kRed);
  EXPECT_EQ(c.PixelAt(0, 0), kRed);
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

using namespace test;

// Every pixel of two canvases the same.
bool SamePixels(const RasterCanvas& a, const RasterCanvas& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) return false;
  return true;
}

// A polyline draws the very pixels of MoveTo and LineTo one by one, with the pattern run
// on from segment to segment, and leaves the position at its last point: for every pen,
// inverted or not, clipped or not, and for lines that leave the surface.
TEST(RasterCanvas, PolylineDrawsWhatItsLinesDraw) {
  const std::vector<std::vector<Point>> polylines = {
      {},
      {{5, 5}},
      {{5, 5}, {5, 5}},
      {{2, 3}, {30, 3}, {30, 25}, {4, 28}, {17, 1}},
      {{-40, 10}, {10, 12}, {11, 12}, {12, 40}, {60, -5}, {20, 20}},
      {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {3, 2}, {4, 0}, {9, 30}, {10, 29}},
  };
  const std::int16_t styles[] = {PS_SOLID, PS_DOT, PS_DASH, PS_NULL};
  const Rect clips[] = {Rect{0, 0, 0, 0}, Rect{3, 4, 25, 22}, Rect{10, 10, 10, 20}};
  for (std::size_t k = 0; k < std::size(polylines); ++k) {
    const std::vector<Point>& points = polylines[k];
    for (const std::int16_t style : styles) {
      for (const bool invert : {false, true}) {
        for (std::size_t clip = 0; clip < std::size(clips); ++clip) {
          SCOPED_TRACE("polyline " + std::to_string(k) + ", style " + std::to_string(style) + ", invert " +
                       std::to_string(invert) + ", clip " + std::to_string(clip));
          RasterCanvas byLines(32, 32), whole(32, 32);
          for (RasterCanvas* c : {&byLines, &whole}) {
            c->SetPen(Pen{style, kRed});
            c->SetBackgroundColor(kYellow);
            c->SetInvert(invert);
            if (clip > 0) c->SetClip(clips[clip]);
            // A line before, so that the pattern is under way where the polyline starts it anew.
            c->MoveTo({31, 31});
            c->LineTo({27, 31});
          }
          if (!points.empty()) {
            byLines.MoveTo(points.front());
            for (std::size_t i = 1; i < points.size(); ++i) byLines.LineTo(points[i]);
          }
          whole.Polyline(points);
          EXPECT_TRUE(SamePixels(byLines, whole));
          EXPECT_EQ(whole.CurrentPosition(), byLines.CurrentPosition());
          // The pattern goes on after the polyline as after its last line.
          byLines.LineTo({0, 31});
          whole.LineTo({0, 31});
          EXPECT_TRUE(SamePixels(byLines, whole));
        }
      }
    }
  }
}

}  // namespace
}  // namespace marvane
