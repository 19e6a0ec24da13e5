#include "valves/valve_diagram.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "draw/raster_canvas.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using test::kBlack;
using test::kBlue;
using test::kWhite;
using PixelSet = std::set<std::pair<int, int>>;

const COLORREF kLightCyan = COLORREF::Rgb(128, 255, 255);

// Inclusive runs of pixels, written down from the diagram's coordinates by hand.
void Row(PixelSet& s, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) s.insert({x, y});
}
void Column(PixelSet& s, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) s.insert({x, y});
}

// A valve closed (at y = low) but for one opening from x = up to x = down, 12 pixels
// higher. Each edge is drawn from the level before it, leaving out the level after it.
void Pulse(PixelSet& s, int low, int up, int down) {
  Row(s, low, 290, up - 1);
  Column(s, up, low - 11, low);
  Row(s, low - 12, up, down - 1);
  Column(s, down, low - 12, low - 1);
  Row(s, low, down, 469);
}

// Closed valves 3 and 4 over the whole cycle: rows 2 and 3 at 60 + 26 r.
void ClosedRows3And4(PixelSet& s) {
  Row(s, 112, 290, 469);
  Row(s, 138, 290, 469);
}

// Every pixel of a dialog-sized canvas: blue exactly on wave, the black outline and
// light cyan inside the box elsewhere, and white outside it.
void ExpectDiagram(const RasterCanvas& c, const PixelSet& wave) {
  int wrong = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      const bool inBox = x >= 290 && x < 470 && y >= 38 && y < 145;
      const bool outline = inBox && (x == 290 || x == 469 || y == 38 || y == 144);
      COLORREF expected = kWhite;
      if (wave.count({x, y})) {
        expected = kBlue;
      } else if (outline) {
        expected = kBlack;
      } else if (inBox) {
        expected = kLightCyan;
      }
      if (c.PixelAt(x, y) != expected && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

CompiledValves Compiled(const ValveProgram& p) {
  CompiledValves c;
  EXPECT_TRUE(CompileValveProgram(p, c));
  return c;
}

TEST(ValveDiagram, ScaleAndLevels) {
  EXPECT_EQ(ValveDiagramX(0, 20), 290);
  EXPECT_EQ(ValveDiagramX(5, 20), 335);
  EXPECT_EQ(ValveDiagramX(20, 20), 470);
  EXPECT_EQ(ValveDiagramX(1, 7), 316);  // 25.71 pixels
  // Halves go to the even neighbour: 0.5, 1.5 and 2.5 pixels on a cycle of 360 s.
  EXPECT_EQ(ValveDiagramX(1, 360), 290);
  EXPECT_EQ(ValveDiagramX(3, 360), 292);
  EXPECT_EQ(ValveDiagramX(5, 360), 292);
  EXPECT_EQ(ValveDiagramY(0, false), 60);
  EXPECT_EQ(ValveDiagramY(0, true), 48);
  EXPECT_EQ(ValveDiagramY(3, false), 138);
  EXPECT_EQ(ValveDiagramY(3, true), 126);
}

// A cycle of 30 s: valve 1 high from 290 to 320 and from 350 to 470, valve 2 from 320 to 350.
TEST(ValveDiagram, DefaultProgram) {
  RasterCanvas c(492, 238);
  DrawValveDiagram(c, Compiled(DefaultValveProgram()));
  PixelSet wave;
  Row(wave, 48, 290, 319);  // valve 1: open (48) until 5 s
  Column(wave, 320, 48, 59);
  Row(wave, 60, 320, 349);
  Column(wave, 350, 49, 60);
  Row(wave, 48, 350, 469);
  Pulse(wave, 86, 320, 350);  // valve 2: closed (86) until 5 s, open (74) until 10 s
  ClosedRows3And4(wave);
  ExpectDiagram(c, wave);
}

// Valves 5 .. 8 are not drawn, and their events leave the rows of valves 1 .. 4 as
// they were.
TEST(ValveDiagram, OnlyValvesOneToFourAreDrawn) {
  ValveProgram p = DefaultValveProgram();
  p.switchTimes[4].set("2,1");
  p.switchTimes[7].set("7,6");
  RasterCanvas plain(492, 238), more(492, 238);
  DrawValveDiagram(plain, Compiled(DefaultValveProgram()));
  DrawValveDiagram(more, Compiled(p));
  for (int y = 0; y < 238; ++y)
    for (int x = 0; x < 492; ++x) ASSERT_EQ(plain.PixelAt(x, y), more.PixelAt(x, y)) << x << "," << y;
}

// Events at or past the cycle time lie right of the box and are clipped.
TEST(ValveDiagram, EventsPastTheCycleAreClipped) {
  ValveProgram p{};
  p.cycleTimeText.set("20");
  p.cycleCountText.set("1");
  p.switchTimes[0].set("25,5");     // opens at 25 s: never within the cycle
  p.switchTimes[1].set("10,5,10");  // open 10 .. 15 s; the opening at 25 s is dropped
  RasterCanvas c(492, 238);
  DrawValveDiagram(c, Compiled(p));
  PixelSet wave;
  Row(wave, 60, 290, 469);
  Pulse(wave, 86, 380, 425);  // valve 2 opens at x = 380, closes at x = 425
  ClosedRows3And4(wave);
  ExpectDiagram(c, wave);
}

// A schedule whose instants lie far beyond a tiny cycle still draws inside the box.
TEST(ValveDiagram, FarEventsDoNotOverflowTheScale) {
  CompiledValves v;
  v.cycleTime = 1e-3;
  v.schedule.entries[1] = {0, 1};
  v.schedule.entries[2] = {1e30, 0};
  EXPECT_EQ(ValveDiagramX(1e30, 1e-3), 470);
  RasterCanvas c(492, 238);
  DrawValveDiagram(c, v);
  PixelSet wave;
  Row(wave, 48, 290, 469);
  Row(wave, 86, 290, 469);
  ClosedRows3And4(wave);
  ExpectDiagram(c, wave);
}

}  // namespace
}  // namespace marvane
