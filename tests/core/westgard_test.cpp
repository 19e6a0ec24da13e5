// Westgard's rules on a chart of centre 100 and s 1, so that a value's distance from 100
// is its z: a table of cases, each with the verdict the rules give every point.

#include "qc/westgard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace marvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct WestgardCase {
  const char* name;
  std::vector<QcPoint> points;        // value, run
  std::vector<std::string> verdicts;  // WestgardVerdictText of each point
  std::vector<bool> rejected;
};
// Named in the test list by its name.
void PrintTo(const WestgardCase& c, std::ostream* os) { *os << c.name; }

class WestgardRules : public ::testing::TestWithParam<WestgardCase> {};

TEST_P(WestgardRules, GiveTheKnownVerdicts) {
  const WestgardCase& c = GetParam();
  const ShewhartLimits limits = *SetShewhartLimits(100, 1);
  const WestgardVerdicts v = ApplyWestgard(c.points, limits);
  ASSERT_EQ(v.rules.size(), c.points.size());
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_EQ(WestgardVerdictText(v, i), c.verdicts[i]) << "point " << i;
    EXPECT_EQ(v.Rejected(i), c.rejected[i]) << "point " << i;
  }
}

const std::vector<QcPoint> TenAbove = {{100.5, 1}, {100.5, 1}, {100.5, 2}, {100.5, 2}, {100.5, 3},
                                       {100.5, 3}, {100.5, 4}, {100.5, 4}, {100.5, 5}, {100.5, 5}};
std::vector<QcPoint> NineAboveThenBelow() {
  std::vector<QcPoint> p(TenAbove.begin(), TenAbove.begin() + 9);
  p.push_back({99.5, 5});
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WestgardRules,
    ::testing::Values(
        WestgardCase{"InControl",
                     {{100.4, 1}, {99.2, 1}, {101.9, 2}},
                     {"in control", "in control", "in control"},
                     {false, false, false}},
        WestgardCase{"OneBeyondTwoSIsAWarning", {{102.5, 1}}, {"1-2s"}, {false}},
        WestgardCase{"OneBeyondThreeS", {{100, 1}, {96.8, 1}}, {"in control", "1-2s, 1-3s"}, {false, true}},
        WestgardCase{
            "TwoTwoSWithinTheRun", {{102.2, 1}, {102.4, 1}}, {"1-2s", "1-2s, 2-2s (within the run)"}, {false, true}},
        WestgardCase{
            "TwoTwoSAcrossRuns", {{102.3, 1}, {102.1, 2}}, {"1-2s", "1-2s, 2-2s (across runs)"}, {false, true}},
        WestgardCase{"TwoTwoSOnOppositeSidesIsRFourSWithinTheRun",
                     {{102.5, 1}, {97.4, 1}},
                     {"1-2s", "1-2s, R-4s"},
                     {false, true}},
        WestgardCase{"RFourSIsNotTakenAcrossRuns", {{102.5, 1}, {97.4, 2}}, {"1-2s", "1-2s"}, {false, false}},
        WestgardCase{"RFourSLooksBackOverTheRun",
                     {{97.5, 1}, {100.2, 1}, {102.6, 1}},
                     {"1-2s", "in control", "1-2s, R-4s"},
                     {false, false, true}},
        WestgardCase{"FourOneSAcrossRuns",
                     {{101.5, 1}, {101.2, 2}, {101.8, 3}, {101.1, 4}},
                     {"in control", "in control", "in control", "4-1s (across runs)"},
                     {false, false, false, true}},
        WestgardCase{"FourOneSBelowWithinTheRun",
                     {{98.5, 1}, {98.9, 1}, {98.2, 1}, {98.7, 1}},
                     {"in control", "in control", "in control", "4-1s (within the run)"},
                     {false, false, false, true}},
        WestgardCase{"FourOneSBrokenByAPointWithinOneS",
                     {{101.5, 1}, {101.5, 2}, {100.5, 3}, {101.5, 4}, {101.5, 5}},
                     {"in control", "in control", "in control", "in control", "in control"},
                     {false, false, false, false, false}},
        WestgardCase{"FourOneSOnBothSidesIsNone",
                     {{101.5, 1}, {101.5, 2}, {98.5, 3}, {101.5, 4}},
                     {"in control", "in control", "in control", "in control"},
                     {false, false, false, false}},
        WestgardCase{"TenOnOneSide",
                     TenAbove,
                     {"in control", "in control", "in control", "in control", "in control", "in control", "in control",
                      "in control", "in control", "10x"},
                     {false, false, false, false, false, false, false, false, false, true}},
        WestgardCase{"NineOnOneSideIsNotTen",
                     NineAboveThenBelow(),
                     {"in control", "in control", "in control", "in control", "in control", "in control", "in control",
                      "in control", "in control", "in control"},
                     std::vector<bool>(10, false)},
        WestgardCase{"APointNotFoundBreaksNoRow",
                     {{102.5, 1}, {kNaN, 2}, {102.5, 3}},
                     {"1-2s", "in control", "1-2s, 2-2s (across runs)"},
                     {false, false, true}},
        WestgardCase{"AFiveSPointBreaksThreeRulesAtOnce",
                     {{102.2, 1}, {105, 1}},
                     {"1-2s", "1-2s, 1-3s, 2-2s (within the run)"},
                     {false, true}}),
    [](const ::testing::TestParamInfo<WestgardCase>& c) { return std::string(c.param.name); });

TEST(Westgard, BreaksNameEveryPointOfThePatternAndTheRuleNames) {
  const std::vector<QcPoint> points = {{101.5, 1}, {101.2, 2}, {101.8, 3}, {101.1, 4}, {101.3, 4}};
  const WestgardVerdicts v = ApplyWestgard(points, *SetShewhartLimits(100, 1));
  ASSERT_EQ(v.breaks.size(), 2u);  // the fourth point completes the row, the fifth keeps it broken
  EXPECT_EQ(v.breaks[0].points, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(v.breaks[1].points, (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_TRUE(v.breaks[1].acrossRuns);
  const char* names[] = {"1-2s", "1-3s", "2-2s", "R-4s", "4-1s", "10x"};
  int i = 0;
  for (WestgardRule rule : {WestgardRule::Warning12s, WestgardRule::Reject13s, WestgardRule::Reject22s,
                            WestgardRule::RejectR4s, WestgardRule::Reject41s, WestgardRule::Reject10x}) {
    EXPECT_STREQ(WestgardRuleName(rule), names[i]);
    EXPECT_EQ(WestgardRejects(rule), i != 0);
    ++i;
  }
}

}  // namespace
}  // namespace marvane
