// The tabs the calibration window shows its result tables on.

#include <gtest/gtest.h>

#include <string>

#include "calibration_window/calibration_window_logic.h"

namespace marvane {
namespace {

TEST(CalibrationWindowPages, TheSamplesComeFirstThenTheStandardsThenTheQuality) {
  EXPECT_STREQ(kResultPages[0], "Samples");
  EXPECT_STREQ(kResultPages[1], "Standards");
  EXPECT_STREQ(kResultPages[2], "Quality");
  const std::pair<const char*, std::size_t> tables[] = {{"samples", 0}, {"standards", 1}, {"quality", 2},
                                                        {"checks", 2},  {"fit", 2},       {"", 2}};
  for (auto [name, page] : tables) EXPECT_EQ(ResultPageOf(ResultTable{"", {}, {}, name}), page) << name;
}

}  // namespace
}  // namespace marvane
