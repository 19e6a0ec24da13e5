#include "draw/scaled_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "draw/raster_canvas.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using namespace test;

TEST(ScaledCanvas, PositionsGoToTheSurfacePixelWhereTheirPixelStarts) {
  const struct {
    double scale;
    std::int32_t logical, surface;
  } cases[] = {
      {1, 7, 7},
      {2, 7, 14},
      {2, -3, -6},
      {3, 5, 15},
      {1.5, 3, 5},
      {1.5, 1, 2},
      {1.5, -3, -5},
      {1.25, 4, 5},
      {0, 7, 7},
      {-2, 7, 7},
      {std::nan(""), 7, 7},
      {std::numeric_limits<double>::infinity(), 7, 7},
      {1e9, 1000000, std::numeric_limits<std::int32_t>::max()},
      {1e9, -1000000, -std::numeric_limits<std::int32_t>::max()},
  };
  RasterCanvas surface(4, 4);
  for (const auto& c : cases) {
    const ScaledCanvas canvas(surface, c.scale);
    EXPECT_EQ(canvas.ToSurface(c.logical), c.surface) << c.scale << " " << c.logical;
  }
}

TEST(ScaledCanvas, ItsSizeIsTheLogicalPixelsTheSurfaceHoldsWhole) {
  RasterCanvas surface(41, 30);
  EXPECT_EQ(ScaledCanvas(surface, 2).Width(), 20);
  EXPECT_EQ(ScaledCanvas(surface, 2).Height(), 15);
  EXPECT_EQ(ScaledCanvas(surface, 1.5).Width(), 27);
  EXPECT_EQ(ScaledCanvas(surface, 1).Height(), 30);
}

// A drawing of every kind of operation, its positions times k.
void Scene(Canvas& c, std::int32_t k) {
  const auto at = [k](std::int32_t x, std::int32_t y) { return Point{x * k, y * k}; };
  const auto box = [k](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return Rect{l * k, t * k, r * k, b * k};
  };
  c.SetPen(Pen::Solid(kBlack));
  c.Rectangle(box(3, 4, 10, 9), kRed);
  c.MoveTo(at(2, 20));
  c.LineTo(at(12, 20));
  c.LineTo(at(12, 26));
  c.InvertRect(box(20, 2, 22, 3));
  c.DrawText("Ab", box(14, 4, 30, 12), TextAlign::Right);
  c.SetClip(box(0, 0, 25, 28));
  c.MoveTo(at(15, 27));
  c.LineTo(at(29, 27));
}

// The drawing through the canvas at scale 2 leaves the pixels of the same drawing made
// on the surface at doubled positions: the place doubles, lines stay one pixel wide,
// text goes to the doubled rectangle.
TEST(ScaledCanvas, DrawsAtTheScaledPlaceWithLinesOnePixelWide) {
  RasterCanvas scaled(60, 60), direct(60, 60);
  ScaledCanvas canvas(scaled, 2);
  Scene(canvas, 1);
  Scene(direct, 2);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(scaled.PixelAt(x, y), direct.PixelAt(x, y)) << x << "," << y;

  // The horizontal line is one row high, the vertical one column wide.
  EXPECT_EQ(scaled.PixelAt(10, 39), kWhite);
  EXPECT_EQ(scaled.PixelAt(10, 40), kBlack);
  EXPECT_EQ(scaled.PixelAt(10, 41), kWhite);
  EXPECT_EQ(scaled.PixelAt(23, 45), kWhite);
  EXPECT_EQ(scaled.PixelAt(24, 45), kBlack);
  EXPECT_EQ(scaled.PixelAt(25, 45), kWhite);
  // The clip is doubled too: the last line stops at surface column 50.
  EXPECT_EQ(scaled.PixelAt(49, 54), kBlack);
  EXPECT_EQ(scaled.PixelAt(50, 54), kWhite);
}

TEST(ScaledCanvas, DottedPensCountTheirPatternInSurfacePixels) {
  RasterCanvas scaled(40, 4);
  ScaledCanvas canvas(scaled, 2);
  canvas.SetBackgroundColor(kWhite);
  canvas.SetPen(Pen{PS_DOT, kBlack});
  canvas.MoveTo({0, 1});
  canvas.LineTo({10, 1});
  // One on, two off, from surface column 0 up to 20.
  for (int x = 0; x < 24; ++x) EXPECT_EQ(scaled.PixelAt(x, 2) == kBlack, x < 20 && x % 3 == 0) << x;
}

// A canvas without a polyline of its own draws one as MoveTo and its LineTo calls: the
// same pixels and position, and nothing for no points.
TEST(ScaledCanvas, PolylineIsItsLinesOneByOne) {
  const std::vector<Point> points = {{1, 1}, {9, 2}, {9, 9}, {2, 6}, {5, 0}};
  RasterCanvas byLines(24, 24), whole(24, 24);
  ScaledCanvas lines(byLines, 2), polyline(whole, 2);
  for (ScaledCanvas* c : {&lines, &polyline}) {
    c->SetPen(Pen{PS_DOT, kRed});
    c->SetBackgroundColor(kYellow);
  }
  lines.MoveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) lines.LineTo(points[i]);
  polyline.Polyline(points);
  polyline.Polyline({});
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(whole.PixelAt(x, y), byLines.PixelAt(x, y)) << x << ", " << y;
  EXPECT_EQ(whole.CurrentPosition(), byLines.CurrentPosition());
  EXPECT_NE(whole.PixelAt(2, 2), kWhite);
}

}  // namespace
}  // namespace marvane
