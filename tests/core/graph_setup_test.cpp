// The sample graph of the graph setup dialog.

#include "graph/graph_setup.h"

#include <gtest/gtest.h>

#include "draw/raster_canvas.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using namespace test;

const COLORREF kUntouched = COLORREF::Rgb(0, 100, 0);  // the surface before any drawing

TEST(StylePreview, SampleGraphAtItsFixedPixels) {
  GraphStyle style = DefaultDisplaySettings().graphStyle;
  style.markStyle.set(PS_SOLID);
  RasterCanvas c(300, 200, kUntouched);
  DrawStylePreview(c, style);
  EXPECT_EQ(c.PixelAt(136, 38), kBlack);
  EXPECT_EQ(c.PixelAt(233, 127), kBlack);
  EXPECT_EQ(c.PixelAt(234, 128), kUntouched);
  EXPECT_EQ(c.PixelAt(140, 42), kWhite);
  for (int y : {61, 105}) {
    EXPECT_EQ(c.PixelAt(137, y), kGrey);
    EXPECT_EQ(c.PixelAt(232, y), kGrey);
    EXPECT_EQ(c.PixelAt(233, y), kBlack);  // the end pixel is left out: the frame stays
  }
  for (int x : {161, 185, 209}) {
    EXPECT_EQ(c.PixelAt(x, 39), kGrey);
    EXPECT_EQ(c.PixelAt(x, 126), kGrey);
    EXPECT_EQ(c.PixelAt(x, 127), kBlack);
  }
  // The sine: from (137, 83) up to 30 pixels above the middle near i = 23.6 and down to
  // 30 below near i = 70.7; the last point (233, 80) is left out and the frame stays.
  EXPECT_EQ(c.PixelAt(137, 83), kRed);
  EXPECT_EQ(c.PixelAt(137 + 24, 53), kRed);
  EXPECT_EQ(c.PixelAt(137 + 71, 113), kRed);
  EXPECT_EQ(c.PixelAt(232, 81), kRed);
  EXPECT_EQ(c.PixelAt(233, 80), kBlack);
  int red = 0, above = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      if (c.PixelAt(x, y) != kRed) continue;
      ++red;
      EXPECT_TRUE(x >= 137 && x <= 232 && y >= 53 && y <= 113) << x << "," << y;
      if (y < 83) ++above;
    }
  EXPECT_GT(red, 96);
  EXPECT_GT(above, 40);
}

TEST(StylePreview, NoneHidesTheGridAndTheOriginMovesEverything) {
  GraphStyle style = DefaultDisplaySettings().graphStyle;
  style.markStyle.set(PS_NULL);
  style.backgroundColor = kYellow;
  RasterCanvas at0(300, 200, kUntouched), moved(300, 200, kUntouched);
  DrawStylePreview(at0, style);
  DrawStylePreview(moved, style, Point{12, 30});
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < 288; ++x) {
      ASSERT_NE(at0.PixelAt(x, y), kGrey) << x << "," << y;
      ASSERT_EQ(at0.PixelAt(x, y), moved.PixelAt(x + 12, y + 30)) << x << "," << y;
    }
  EXPECT_EQ(at0.PixelAt(140, 61), kYellow);
  EXPECT_EQ(at0.PixelAt(136, 61), kBlack);
}

}  // namespace
}  // namespace marvane
