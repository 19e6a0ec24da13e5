// The electrode's health over its calibrations: a slope below the lab's limit, and a fall
// of more than 2 % of Nernst's over the last 10 calibrations read off their trend line.

#include "qc/electrode_health.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace marvane {
namespace {

struct HealthCase {
  const char* name;
  std::vector<double> slopes;
  double limit;
  std::vector<std::string> warnings;
  double fall;
};
// Named in the test list by its name.
void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }

class ElectrodeHealthCases : public ::testing::TestWithParam<HealthCase> {};

TEST_P(ElectrodeHealthCases, WarnAsTheLabsRulesSay) {
  const HealthCase& c = GetParam();
  const ElectrodeHealth health = AssessElectrode(c.slopes, c.limit);
  EXPECT_EQ(health.warnings, c.warnings);
  EXPECT_NEAR(health.fallPercent, c.fall, 1e-9);
}

std::vector<double> Falling(double from, double step, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(from - step * i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElectrodeHealthCases,
    ::testing::Values(
        HealthCase{"Steady", std::vector<double>(12, 99.0), 95, {}, 0},
        HealthCase{"BelowTheLimit",
                   {99, 98, 94.4},
                   95,
                   {"The electrode's slope is falling: the last calibration's slope is 94.4 % of Nernst's, below the "
                    "lab's limit of 95.0 %.",
                    "The electrode's slope is falling: by 4.6 % of Nernst's over the last 3 calibrations (from 99.4 % "
                    "to 94.8 %)."},
                   4.6},
        HealthCase{"TheLabsOwnLimit",
                   {97, 97, 97},
                   98,
                   {"The electrode's slope is falling: the last calibration's slope is 97.0 % of Nernst's, below the "
                    "lab's limit of 98.0 %."},
                   0},
        // 0.25 a calibration over ten is 2.25: just more than 2 %.
        HealthCase{"FallingOverTheLastTen",
                   Falling(101, 0.25, 10),
                   95,
                   {"The electrode's slope is falling: by 2.2 % of Nernst's over the last 10 calibrations (from "
                    "101.0 % to 98.8 %)."},
                   2.25},
        HealthCase{"FallingJustTwoIsNoWarning", Falling(101, 2.0 / 9, 10), 95, {}, 2.0},
        // Only the last ten count: an old fall followed by ten steady ones is none.
        HealthCase{"AnOldFallIsForgotten",
                   {110, 108, 106, 104, 102, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
                   95,
                   {},
                   0},
        // One low calibration in a steady row is noise, not a fall.
        HealthCase{"OneLowCalibrationIsNoTrend",
                   {99, 99.2, 98.8, 99, 99.1, 96.5, 99, 98.9, 99.1, 99},
                   95,
                   {},
                   0.15272727272727332},
        HealthCase{"FitsThatFailedArePassedOver", {99, std::nan(""), 99, 99}, 95, {}, 0},
        HealthCase{"TwoAreTooFewForATrend", {100, 97}, 95, {}, 0}),
    [](const ::testing::TestParamInfo<HealthCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace marvane
