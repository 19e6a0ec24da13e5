// A Shewhart chart's limits: the mean and s of the first 20 results, hand-checked.

#include "qc/shewhart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marvane {
namespace {

TEST(Shewhart, LimitsComeFromTheFirstTwentyResultsOnly) {
  std::vector<double> values;
  for (int i = 0; i < 20; ++i) values.push_back(i % 2 == 0 ? 99.0 : 101.0);  // mean 100
  values.push_back(150);  // after the twentieth: not part of the limits
  const auto limits = ComputeShewhartLimits(values);
  ASSERT_TRUE(limits);
  EXPECT_DOUBLE_EQ(limits->centre, 100.0);
  EXPECT_NEAR(limits->sd, std::sqrt(20.0 / 19.0), 1e-12);  // n - 1 in the denominator
  EXPECT_EQ(limits->from, 20u);
  EXPECT_FALSE(limits->set);
  EXPECT_NEAR(limits->High(3), 100 + 3 * std::sqrt(20.0 / 19.0), 1e-12);
  EXPECT_NEAR(limits->Low(2), 100 - 2 * std::sqrt(20.0 / 19.0), 1e-12);
  EXPECT_NEAR(limits->Z(101), 1 / std::sqrt(20.0 / 19.0), 1e-12);
  EXPECT_EQ(ShewhartLimitsText(*limits), "centre 100.00, s 1.03 (from the first 20 results)");
}

TEST(Shewhart, ResultsNotFoundArePassedOverAndTooFewGiveNoLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {nan, 98, nan, 102, 100};
  const auto limits = ComputeShewhartLimits(values, 2);
  ASSERT_TRUE(limits);
  EXPECT_DOUBLE_EQ(limits->centre, 100);
  EXPECT_NEAR(limits->sd, std::sqrt(8.0), 1e-12);
  EXPECT_EQ(limits->from, 2u);
  EXPECT_FALSE(ComputeShewhartLimits(std::vector<double>{100}));
  EXPECT_FALSE(ComputeShewhartLimits(std::vector<double>{nan, 100, nan}));
  EXPECT_FALSE(ComputeShewhartLimits(std::vector<double>{100, 100, 100}));  // no spread
}

TEST(Shewhart, TheLabsLimitsNeedASpreadAboveZero) {
  const auto set = SetShewhartLimits(99.5, 1.5);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->set);
  EXPECT_EQ(ShewhartLimitsText(*set), "centre 99.50, s 1.50 (set by the lab)");
  EXPECT_FALSE(SetShewhartLimits(100, 0));
  EXPECT_FALSE(SetShewhartLimits(100, -1));
  EXPECT_FALSE(SetShewhartLimits(std::nan(""), 1));
}

}  // namespace
}  // namespace marvane
