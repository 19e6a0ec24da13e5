// Where the sequence window goes beside the main window on screens of every size, so that
// the graph stays in view; the main window is made smaller only where the screen holds
// both no other way, and covered only on a screen too small for both.

#include <gtest/gtest.h>

#include <ostream>

#include "sequence_window/window_place.h"

namespace marvane {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
void PrintTo(const WindowPlaces& p, std::ostream* os) {
  *os << "sequence ";
  PrintTo(p.sequence, os);
  *os << ", main ";
  PrintTo(p.main, os);
}

namespace {

constexpr WindowSize kWanted{760, 560}, kLeast{560, 420}, kMainLeast{600, 400};

struct PlaceCase {
  const char* name;
  Rect screen;
  Rect main;
  WindowPlaces placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class SequenceWindowPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SequenceWindowPlace, KeepsTheGraphInView) {
  const PlaceCase& c = GetParam();
  const WindowPlaces placed = PlaceBesideMainWindow(c.screen, c.main, kWanted, kLeast, kMainLeast);
  EXPECT_EQ(placed, c.placed);
  // Within the screen, and beside the main window wherever the screen holds both.
  for (const Rect& r : {placed.sequence, placed.main}) {
    EXPECT_GE(r.left, c.screen.left);
    EXPECT_GE(r.top, c.screen.top);
    EXPECT_LE(r.right, c.screen.right);
    EXPECT_LE(r.bottom, c.screen.bottom);
  }
  if (c.screen.width() >= kLeast.width + kMainLeast.width || c.screen.height() >= kLeast.height + kMainLeast.height) {
    EXPECT_FALSE(Overlap(placed.sequence, placed.main));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SequenceWindowPlace,
    ::testing::Values(
        // Room on the right: the window there, at the main window's top.
        PlaceCase{"FullHdRight", {0, 0, 1920, 1040}, {0, 0, 900, 620}, {{900, 0, 1660, 560}, {0, 0, 900, 620}}},
        // The main window against the right edge: to its left.
        PlaceCase{
            "FullHdLeft", {0, 0, 1920, 1040}, {1020, 300, 1920, 920}, {{260, 300, 1020, 860}, {1020, 300, 1920, 920}}},
        // Low on the screen: beside it, raised so that it fits.
        PlaceCase{
            "FullHdLow", {0, 0, 1920, 1040}, {100, 700, 1000, 1040}, {{1000, 480, 1760, 1040}, {100, 700, 1000, 1040}}},
        // A tall screen: below.
        PlaceCase{"PortraitBelow", {0, 0, 1080, 1900}, {0, 0, 900, 620}, {{0, 620, 760, 1180}, {0, 0, 900, 620}}},
        // A band beside it narrower than the window but wider than its least: the band.
        PlaceCase{"NarrowBand", {0, 0, 1600, 900}, {0, 0, 900, 620}, {{900, 0, 1600, 560}, {0, 0, 900, 620}}},
        // 1280 x 900: neither band holds it; side by side keeps more of the main window.
        PlaceCase{"SharedSideBySide", {0, 0, 1280, 900}, {0, 0, 900, 620}, {{720, 0, 1280, 560}, {0, 0, 720, 620}}},
        // 1280 x 1024: one above the other keeps more of it.
        PlaceCase{"SharedStacked", {0, 0, 1280, 1024}, {0, 0, 900, 620}, {{0, 604, 760, 1024}, {0, 0, 900, 604}}},
        // A screen that does not start at 0 (a panel on the left, a second screen).
        PlaceCase{
            "Offset", {1920, 30, 3840, 1080}, {1980, 40, 2880, 660}, {{2880, 40, 3640, 600}, {1980, 40, 2880, 660}}},
        // Too small for both: the sequence window in the corner, over the main window.
        PlaceCase{"TooSmall", {0, 0, 1024, 768}, {0, 0, 900, 620}, {{464, 348, 1024, 768}, {0, 0, 900, 620}}}));

TEST(SequenceWindowPlaces, OverlapIsSharingAPixel) {
  EXPECT_TRUE(Overlap({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_FALSE(Overlap({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_FALSE(Overlap({0, 0, 10, 10}, {0, 10, 10, 20}));
}

}  // namespace
}  // namespace marvane
