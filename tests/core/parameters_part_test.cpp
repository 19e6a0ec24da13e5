// The measurement parameters (204) and the potential shift (304): what they show, how OK
// takes each value on its own, and what a run in progress is told.

#include "measure/parameters_part.h"

#include <gtest/gtest.h>

#include "parameters_test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::kShortest;
using test::Stored;

// Runs the two menu commands against a faked window: a queued script types into the record,
// ops.Command calls the handler the part registered, and the test then reads the workspace, the
// boxes, the repaint count and the recorded run adjustments. The script has to be queued before
// the command, because the dialog opens and closes inside it. Boxes, repaints and adjustments add
// up over the commands of one test, so later expectations count the earlier ones too. Each test
// gets a fixture of its own, with default settings.
class ParametersPartTest : public test::DialogPartTest {
 protected:
  // The base class is constructed first, so the workspace already holds the default settings and
  // its derived axes when part is built on it. Without Register the table would have no handler
  // for the commands.
  ParametersPartTest() : part(ws, ports, ops, run) { part.Register(ops.table); }

  // OK of the measurement parameters with the opening texts as changed by type.
  void Parameters(std::function<void(ParametersFields&)> type) {
    Answer<ParametersFields>(Dialog::Parameters, std::move(type));
    ops.Command(CM_MEASUREMENT);
  }
  void Shift(const std::string& typed) {
    Answer<ShiftFields>(Dialog::Shift, [typed](ShiftFields& f) { f.value = typed; });
    ops.Command(CM_POTENTIAL_SHIFT);
  }
  // Rebuild has to follow the new texts, so that the derived potential axis matches them when a
  // dialog opens.
  void PotentialAxisTexts(const char* min, const char* max) {
    ws.method().potentialMinText.set(min);
    ws.method().potentialMaxText.set(max);
    Rebuild(ws);
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : win.boxes) texts.push_back(b.text);
    return texts;
  }

  ParametersPart part;
};

TEST_F(ParametersPartTest, OpensOnTheWorkingValues) {
  ParametersFields opened;
  Capture(Dialog::Parameters, opened);
  ops.Command(CM_MEASUREMENT);
  EXPECT_EQ(opened.timeMin, "0");
  EXPECT_EQ(opened.timeMax, "100 s");
  EXPECT_EQ(opened.potentialMin, "-100");
  EXPECT_EQ(opened.potentialMax, "300 mV");
  EXPECT_EQ(opened.shift, "0.0 mV");  // 1 decimal on a -100 .. 300 mV axis
  EXPECT_EQ(opened.damping, "0");
  EXPECT_EQ(opened.period, "1.00");
  EXPECT_EQ(opened.stopIfMaxTime, "yes");
  EXPECT_EQ(opened.usingValves, "yes");

  // 3 decimals on a -1 .. 1 V axis.
  PotentialAxisTexts("-1", "1 V");
  Capture(Dialog::Parameters, opened);
  ops.Command(CM_MEASUREMENT);
  EXPECT_EQ(opened.shift, "0.000 V");

  // 5 mV on a -500 .. 500 mV axis (1 decimal), damping 35, period 0.25, one option off.
  PotentialAxisTexts("-500", "500 mV");
  ws.method().potentialShift = Stored(0.005);
  ws.method().damping.set(35);
  ws.method().period = Stored(0.25);
  ws.settings.display.usingValves = 0;
  Capture(Dialog::Parameters, opened);
  ops.Command(CM_MEASUREMENT);
  EXPECT_EQ(opened.shift, "5.0 mV");
  EXPECT_EQ(opened.damping, "35");
  EXPECT_EQ(opened.period, "0.25");
  EXPECT_EQ(opened.usingValves, "no");
}

TEST_F(ParametersPartTest, CancelChangesNothing) {
  // With equal records, a method stored on Cancel by mistake would leave the image as it was and
  // the comparison below would not notice.
  ws.settings.image.table.records[0].damping.set(9);  // differs from the working method
  const SettingsFile image = ws.settings.image;
  const MethodRecord method = ws.method();
  Answer<ParametersFields>(
      Dialog::Parameters, [](ParametersFields& f) { f.damping = "40"; }, false);
  ops.Command(CM_MEASUREMENT);
  Answer<ShiftFields>(
      Dialog::Shift, [](ShiftFields& f) { f.value = "0.5"; }, false);
  ops.Command(CM_POTENTIAL_SHIFT);
  EXPECT_TRUE(ws.settings.image == image);
  EXPECT_TRUE(ws.method() == method);
  EXPECT_EQ(ops.repaints, 0);
  EXPECT_TRUE(win.boxes.empty());
}

TEST_F(ParametersPartTest, OkTakesEveryValueStoresTheMethodAndRepaints) {
  // A row other than the first shows that OK stores into the row of the current method and not
  // into a fixed one.
  ws.settings.image.table.currentMethod = 3;
  Parameters([](ParametersFields& f) {
    f.timeMin = "0";
    f.timeMax = "2 min";
    f.potentialMin = "-500";
    f.potentialMax = "500 mV";
    f.shift = "5 mV";
    f.damping = "20";
    f.period = "0.5";
    f.stopIfMaxTime = "no";
    f.usingValves = "yes";
  });
  EXPECT_TRUE(win.boxes.empty());
  const MethodRecord& m = ws.method();
  EXPECT_EQ(m.timeMaxText.str(), "2 min");
  // Axis limits are kept in seconds while the unit name stays the typed one: 2 min * 60 = 120.
  EXPECT_EQ(ws.timeAxis.maxValue, 120.0);
  EXPECT_EQ(ws.timeAxis.unitName, "min");
  EXPECT_EQ(m.potentialMinText.str(), "-500");
  EXPECT_NEAR(ws.potentialAxis.minValue, -0.5, 1e-12);
  EXPECT_EQ(ws.potentialAxis.unitName, "mV");
  EXPECT_NEAR(m.potentialShift.ToDouble(), 0.005, 1e-12);
  EXPECT_EQ(m.damping.get(), 20);
  // Damping 20 is split into 20 / 100 = 0.2 and 1 - 0.2 = 0.8; both must follow the new
  // percentage.
  EXPECT_NEAR(ws.damping.dampingFactor, 0.2, 1e-11);  // the factors are Real48 values
  EXPECT_NEAR(ws.damping.dampingComplement, 0.8, 1e-11);
  EXPECT_EQ(m.period, Stored(0.5));
  EXPECT_EQ(ws.settings.display.stopIfMaxTime, 0);
  EXPECT_EQ(ws.settings.display.usingValves, 1);
  EXPECT_FALSE(win.menuChecks[CM_STOP_IF_MAX_TIME]);
  EXPECT_TRUE(win.menuChecks[CM_USING_VALVES]);
  // The whole record is compared, so the stored row must hold the values taken last as well as the
  // first ones.
  EXPECT_TRUE(ws.settings.image.table.records[3] == m);
  EXPECT_EQ(ops.repaints, 1);
  // Idle: nothing to adjust.
  EXPECT_TRUE(run.periods.empty());
  EXPECT_TRUE(run.magnitudes.empty());
}

struct ValueCase {
  const char* name;
  std::function<void(ParametersFields&)> type;
  const char* box;  // the one box shown, or nullptr
  std::function<void(const Workspace&)> check;
};
// The case by its name in the test names, not as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class ParametersValueTest : public ParametersPartTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ParametersValueTest, EachValueOnItsOwn) {
  const ValueCase& c = GetParam();
  Parameters(c.type);
  if (c.box) {
    // Asserted, not expected, because the lines below index the first box.
    ASSERT_EQ(win.boxes.size(), 1u);
    EXPECT_EQ(win.boxes[0].text, c.box);
    // The caption is the program's and not the dialog's title: the record accepts every OK, and
    // the refusal comes from the part once the dialog has closed.
    EXPECT_EQ(win.boxes[0].caption, "Marvane");
    EXPECT_EQ(win.boxes[0].style, 0x30);
  } else {
    EXPECT_TRUE(win.boxes.empty()) << LastBox();
  }
  c.check(ws);
  // A refused value does not spare the repaint, as the other values of the same OK may have
  // changed the picture.
  EXPECT_EQ(ops.repaints, 1);
}

// What a refused period must leave in place. 1.0 is exact in a Real48, so the cases can compare
// without a tolerance.
const double kDefaultPeriod = 1.0;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParametersValueTest,
    ::testing::Values(
        ValueCase{"PeriodAtTheLowerBoundIsRaised", [](ParametersFields& f) { f.period = "0.05"; }, nullptr,
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period, Stored(0.055)); }},
        ValueCase{"PeriodBelowTheBound", [](ParametersFields& f) { f.period = "0.049"; }, "Invalid value of period",
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period.ToDouble(), kDefaultPeriod); }},
        ValueCase{"PeriodAtTheUpperBound", [](ParametersFields& f) { f.period = "100"; }, nullptr,
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period.ToDouble(), 100.0); }},
        ValueCase{"PeriodAboveTheBound", [](ParametersFields& f) { f.period = "100.01"; }, "Invalid value of period",
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period.ToDouble(), kDefaultPeriod); }},
        ValueCase{"PeriodNoNumber", [](ParametersFields& f) { f.period = "1.5 s"; }, "Invalid value of period",
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period.ToDouble(), kDefaultPeriod); }},
        // A decimal comma is named as such.
        ValueCase{"PeriodWithADecimalComma", [](ParametersFields& f) { f.period = "1,5"; },
                  "Invalid value of period (\"1,5\" has a decimal comma: numbers are written with a point, as 1.5)",
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().period.ToDouble(), kDefaultPeriod); }},
        ValueCase{"ShiftWithADecimalComma", [](ParametersFields& f) { f.shift = "2,5 mV"; },
                  "Invalid value of potential shift: a number with a unit, such as 5 mV (\"2,5 mV\" has a decimal "
                  "comma: numbers are written with a point, as 2.5 mV)",
                  [](const Workspace& ws) { EXPECT_TRUE(ws.method().potentialShift.IsZero()); }},
        ValueCase{"DampingHalfGoesToEven", [](ParametersFields& f) { f.damping = "50.5"; }, nullptr,
                  [](const Workspace& ws) {
                    EXPECT_EQ(ws.method().damping.get(), 50);
                    EXPECT_NEAR(ws.damping.dampingFactor, 0.5, 1e-11);
                    EXPECT_NEAR(ws.damping.dampingComplement, 0.5, 1e-11);
                  }},
        ValueCase{"DampingOtherHalfGoesUp", [](ParametersFields& f) { f.damping = "51.5"; }, nullptr,
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().damping.get(), 52); }},
        ValueCase{"DampingBelowZero", [](ParametersFields& f) { f.damping = "-1"; }, "Invalid value of damping",
                  [](const Workspace& ws) {
                    EXPECT_EQ(ws.method().damping.get(), 0);
                    EXPECT_EQ(ws.damping.dampingComplement, 1.0);
                  }},
        ValueCase{"DampingAboveHundred", [](ParametersFields& f) { f.damping = "101"; }, "Invalid value of damping",
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().damping.get(), 0); }},
        ValueCase{"OptionYesWithACapitalClearsIt", [](ParametersFields& f) { f.stopIfMaxTime = "Yes"; }, nullptr,
                  [](const Workspace& ws) {
                    EXPECT_EQ(ws.settings.display.stopIfMaxTime, 0);
                    EXPECT_EQ(ws.settings.display.usingValves, 1);
                  }},
        ValueCase{"OptionNoClearsIt", [](ParametersFields& f) { f.usingValves = "no"; }, nullptr,
                  [](const Workspace& ws) { EXPECT_EQ(ws.settings.display.usingValves, 0); }},
        // A word that is neither yes nor no is not taken for no: the option stays.
        ValueCase{"OptionAnyOtherWordIsRefused", [](ParametersFields& f) { f.usingValves = "ja"; },
                  "Using solenoid valves takes yes or no, not \"ja\"; it stays yes.",
                  [](const Workspace& ws) { EXPECT_EQ(ws.settings.display.usingValves, 1); }},
        ValueCase{"OptionWithABlankIsRefused", [](ParametersFields& f) { f.stopIfMaxTime = "yes "; },
                  "Stop if max time takes yes or no, not \"yes \"; it stays yes.",
                  [](const Workspace& ws) { EXPECT_EQ(ws.settings.display.stopIfMaxTime, 1); }},
        ValueCase{"BareShiftIsRefused", [](ParametersFields& f) { f.shift = "0.1"; },
                  "Invalid value of potential shift: a number with a unit, such as 5 mV",
                  [](const Workspace& ws) { EXPECT_TRUE(ws.method().potentialShift.IsZero()); }},
        ValueCase{"ShiftWithItsUnit", [](ParametersFields& f) { f.shift = "-0.25 V"; }, nullptr,
                  [](const Workspace& ws) { EXPECT_EQ(ws.method().potentialShift.ToDouble(), -0.25); }},
        ValueCase{"TimeMaxWithoutUnit",
                  [](ParametersFields& f) {
                    f.timeMax = "100";
                    f.damping = "30";  // still taken
                  },
                  "Invalid value of time",
                  [](const Workspace& ws) {
                    EXPECT_EQ(ws.method().timeMaxText.str(), "100 s");
                    EXPECT_EQ(ws.timeAxis.maxValue, 100.0);
                    EXPECT_EQ(ws.method().damping.get(), 30);
                  }},
        ValueCase{"PotentialUnitInTheWrongCase",
                  [](ParametersFields& f) {
                    f.potentialMax = "1 v";
                    f.period = "2";  // still taken
                  },
                  "Invalid value of potential",
                  [](const Workspace& ws) {
                    EXPECT_EQ(ws.method().potentialMaxText.str(), "300 mV");
                    EXPECT_NEAR(ws.potentialAxis.maxValue, 0.3, 1e-12);
                    EXPECT_EQ(ws.method().period.ToDouble(), 2.0);
                  }}),
    [](const ::testing::TestParamInfo<ValueCase>& param) { return std::string(param.param.name); });

TEST_F(ParametersPartTest, RefusedValuesAreReportedInTheDialogsOrder) {
  Parameters([](ParametersFields& f) {
    f.timeMin = "5";
    f.timeMax = "5 s";  // equal ends
    f.potentialMin = "x";
    f.shift = "0";
    f.damping = "";
    f.period = "0";
    f.stopIfMaxTime = "yes";
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Invalid value of time", "Invalid value of potential",
                                               "Invalid value of potential shift: a number with a unit, such as 5 mV",
                                               "Invalid value of damping", "Invalid value of period"}));
  EXPECT_TRUE(ws.settings.image.table.records[0] == ws.method());
  EXPECT_TRUE(ws.method() == DefaultMethodRecord());
}

TEST_F(ParametersPartTest, ARunFollowsThePeriodAndThePotentialAxis) {
  ws.runState = RunState::Measuring;
  Parameters([](ParametersFields& f) {
    f.period = "0.05";
    f.potentialMin = "-500";
    f.potentialMax = "500 mV";
  });
  // The recorder reads the period from the workspace at the moment it is called, so this value
  // also proves that the new period was stored before the run was told.
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});  // the raised period
  ASSERT_EQ(run.magnitudes.size(), 1u);
  // The magnitude is in volts: -500 to 500 mV gives 0.5.
  EXPECT_NEAR(run.magnitudes[0], 0.5, 1e-12);

  // Paused: the meter follows the axis (sent whether or not it changed), the timer waits.
  ws.runState = RunState::Paused;
  Parameters([](ParametersFields& f) { f.period = "2"; });
  // Still the one entry from the first OK: while paused, the accepted period of 2 s is stored
  // without a call to PeriodChanged.
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});
  ASSERT_EQ(run.magnitudes.size(), 2u);
  // The dialog reopened on "-500" and "500 mV", so the same 0.5 is sent a second time.
  EXPECT_NEAR(run.magnitudes[1], 0.5, 1e-12);

  // A refused period restarts nothing; a refused axis still resends the range in force.
  ws.runState = RunState::Measuring;
  Parameters([](ParametersFields& f) {
    f.period = "200";
    f.potentialMax = "1 v";
  });
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});
  EXPECT_EQ(run.magnitudes.size(), 3u);
}

TEST_F(ParametersPartTest, ShiftDialogShowsAndTakesTheAxisUnit) {
  PotentialAxisTexts("-500", "500 mV");
  // Divided by the axis unit, -0.0125 V / 0.001 gives the -12.5 expected below.
  ws.method().potentialShift = Stored(-0.0125);
  ShiftFields opened;
  Capture(Dialog::Shift, opened);
  ops.Command(CM_POTENTIAL_SHIFT);
  EXPECT_EQ(opened.unit, "[mV]");
  EXPECT_EQ(opened.value, "-12.5");  // 1 decimal, no unit

  ws.settings.image.table.currentMethod = 2;
  Shift("5");
  // The bare number is read in the unit of the axis, so 5 means 5 mV, or 0.005 V.
  EXPECT_NEAR(ws.method().potentialShift.ToDouble(), 0.005, 1e-12);
  EXPECT_TRUE(ws.settings.image.table.records[2] == ws.method());
  // Only the OK counts; the captured dialog before it was cancelled and repainted nothing.
  EXPECT_EQ(ops.repaints, 1);
  EXPECT_TRUE(win.boxes.empty());
}

TEST_F(ParametersPartTest, ShiftDialogRefusesWhatIsNoNumber) {
  ws.settings.image.table.records[0].damping.set(9);  // shows whether the method was stored
  for (const char* typed : {"", "5 mV", "1,5", "abc"}) Shift(typed);
  EXPECT_EQ(win.boxes.size(), 4u);
  EXPECT_EQ(LastBox(), "Invalid value of potential shift: a bare number in mV, such as 5 | Marvane");
  EXPECT_TRUE(ws.method().potentialShift.IsZero());
  EXPECT_EQ(ws.settings.image.table.records[0].damping.get(), 9);
  EXPECT_EQ(ops.repaints, 4);  // each refusal still repaints
}

TEST_F(ParametersPartTest, ShiftDialogRefusesAShiftTooLargeToStore) {
  PotentialAxisTexts("-1", "1 kV");
  Shift("1e38");  // 1e41 V
  EXPECT_EQ(LastBox(), "Invalid value of potential shift: a bare number in kV, such as 5 | Marvane");
  EXPECT_TRUE(ws.method().potentialShift.IsZero());
  Shift("2");
  EXPECT_EQ(ws.method().potentialShift.ToDouble(), 2000.0);
}

}  // namespace
}  // namespace marvane
