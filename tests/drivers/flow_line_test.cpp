#include "drivers/simulated/flow_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace marvane {
namespace {

const double kE = std::exp(1.0);

TEST(FlowLine, StagesInSeriesFollowTheirStepResponse) {
  // A step of 1 at time 0 through n stages of time constant tau: the last stage holds
  // 1 - e^(-t/tau) × sum over m < n of (t/tau)^m / m!.
  struct Case {
    int stages;
    double atMs;
    double expected;
  };
  const Case cases[] = {
      {1, 1000.0, 1.0 - 1.0 / kE},         // 0.632121
      {1, 2000.0, 1.0 - 1.0 / (kE * kE)},  // 0.864665
      {2, 1000.0, 1.0 - 2.0 / kE},         // 0.264241
      {3, 2000.0, 1.0 - 5.0 / (kE * kE)},  // 1 + 2 + 2 = 5: 0.323324
      {4, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    FlowLine line(0.0, 0.0, c.stages, 1000.0);
    line.SetInlet(0.0, 1.0);
    EXPECT_NEAR(line.OutletAt(c.atMs), c.expected, 1e-12) << c.stages << " stages at " << c.atMs;
  }
}

TEST(FlowLine, APlugPeaksWhereTheStepResponsesMeet) {
  // A plug of length L through n stages of time constant tau leaves G(t) - G(t - L), with G
  // the step response. For n > 1 it peaks where the stages' impulse responses at t and
  // t - L are equal, t^(n-1) e^(-t/tau) = (t - L)^(n-1) e^(-(t-L)/tau):
  // t = L r / (r - 1) with r = e^(L / ((n - 1) tau)). One stage peaks as the plug ends.
  const auto step = [](int n, double t, double tau) {
    if (t <= 0) return 0.0;
    double sum = 0, term = 1;
    for (int m = 0; m < n; ++m, term *= t / tau / m) sum += term;
    return 1.0 - std::exp(-t / tau) * sum;
  };
  struct Case {
    int stages;
    double plugMs, tauMs;
  };
  for (const Case& c :
       {Case{1, 2000.0, 800.0}, Case{2, 2000.0, 1500.0}, Case{4, 2000.0, 800.0}, Case{8, 500.0, 300.0}}) {
    const double r = std::exp(c.plugMs / ((c.stages - 1) * c.tauMs));
    const double top = c.stages == 1 ? c.plugMs : c.plugMs * r / (r - 1.0);
    const double peak = step(c.stages, top, c.tauMs) - step(c.stages, top - c.plugMs, c.tauMs);
    FlowLine line(0.0, 0.0, c.stages, c.tauMs);
    line.SetInlet(0.0, 1.0);
    line.SetInlet(c.plugMs, 0.0);
    const double before = line.OutletAt(top - 1.0);
    EXPECT_NEAR(line.OutletAt(top), peak, 1e-12) << c.stages << " stages";
    EXPECT_LT(before, peak) << c.stages << " stages";
    EXPECT_LT(line.OutletAt(top + 1.0), peak) << c.stages << " stages";
  }
}

TEST(FlowLine, TheSampleArrivesOneDelayLater) {
  FlowLine line(0.0, 3000.0, 1, 1000.0);
  line.SetInlet(500.0, 1.0);
  EXPECT_EQ(line.OutletAt(3499.0), 0.0);
  EXPECT_EQ(line.OutletAt(3500.0), 0.0);
  EXPECT_NEAR(line.OutletAt(4500.0), 1.0 - 1.0 / kE, 1e-12);
}

TEST(FlowLine, APlugRisesAndDecays) {
  FlowLine line(0.0, 0.0, 1, 1000.0);
  line.SetInlet(0.0, 1.0);
  line.SetInlet(1000.0, 0.0);
  EXPECT_NEAR(line.OutletAt(1000.0), 1.0 - 1.0 / kE, 1e-12);
  EXPECT_NEAR(line.OutletAt(2000.0), (1.0 - 1.0 / kE) / kE, 1e-12);  // 0.232544
}

TEST(FlowLine, TheCurveDoesNotDependOnHowOftenItIsAskedFor) {
  FlowLine often(0.0, 2000.0, 4, 800.0);
  FlowLine seldom(0.0, 2000.0, 4, 800.0);
  for (FlowLine* line : {&often, &seldom}) {
    line->SetInlet(5000.0, 5e-4);
    line->SetInlet(10000.0, 0.0);
  }
  for (int ms = 1; ms <= 30000; ++ms) {
    const double value = often.OutletAt(ms);
    if (ms % 2500 == 0) {
      EXPECT_NEAR(seldom.OutletAt(ms), value, 1e-15) << ms;
    }
  }
}

TEST(FlowLine, ALongWaitSettlesEveryStage) {
  FlowLine line(0.0, 0.0, 5, 1000.0);
  line.SetInlet(0.0, 2.0);
  EXPECT_EQ(line.OutletAt(1e9), 2.0);
}

TEST(FlowLine, AnEarlierTimeGivesTheLastState) {
  FlowLine line(0.0, 0.0, 1, 1000.0);
  line.SetInlet(0.0, 1.0);
  const double at1000 = line.OutletAt(1000.0);
  EXPECT_EQ(line.OutletAt(500.0), at1000);
}

TEST(FlowLine, AddedStagesStartFromTheLastOne) {
  FlowLine line(0.0, 0.0, 1, 1000.0);
  line.SetInlet(0.0, 1.0);
  const double at1000 = line.OutletAt(1000.0);
  line.Configure(0.0, 3, 1000.0);
  EXPECT_EQ(line.OutletAt(1000.0), at1000);
  // Every stage now lacks 1/e of the inlet's 1; one time constant later the third lacks
  // e^-1 × 1/e × (1 + 1 + 1/2).
  EXPECT_NEAR(line.OutletAt(2000.0), 1.0 - 2.5 / (kE * kE), 1e-12);
}

}  // namespace
}  // namespace marvane
