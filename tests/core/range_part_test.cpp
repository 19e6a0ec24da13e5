// The small parameter dialogs: time axis (301), potential axis (302), damping (305),
// period (306) and description (206), with the steps their commands take after them.

#include "measure/range_part.h"

#include <gtest/gtest.h>

#include "parameters_test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::kShortest;
using test::Stored;

// Registers the part in ops.table, so that ops.Command reaches its handlers. The run object notes
// what is sent to the measurement, in magnitudes and periods, which lets a test tell a changed
// setting from one that was also passed on.
class RangePartTest : public test::DialogPartTest {
 protected:
  RangePartTest() : part(ws, ports, ops, run) { part.Register(ops.table); }

  // Answers the dialog with OK. The unit is typed with the maximum alone, as in "-500" and "500
  // mV".
  void SetAxis(int command, Dialog dialog, std::string min, std::string max) {
    Answer<AxisFields>(dialog, [min, max](AxisFields& f) {
      f.minText = min;
      f.maxText = max;
    });
    ops.Command(command);
  }
  // The record the axis dialog of command opens on; it closes with Cancel.
  AxisFields Opened(int command, Dialog dialog) {
    AxisFields opened(Axis::Time);
    // A marker text: if the dialog never ran, the comparisons of minText fail with "not opened"
    // instead of meeting a default.
    opened.minText = "not opened";
    Capture(dialog, opened);
    ops.Command(command);
    return opened;
  }
  void Period(std::string typed) {
    Answer<PeriodFields>(Dialog::Period, [typed](PeriodFields& f) { f.text = typed; });
    ops.Command(CM_PERIOD);
  }
  // Marks the slot of the current method, so that a test sees whether it was stored.
  void MarkSlot() { ws.settings.currentSlot().description[9].set("in the table"); }
  // Whole records are compared, so after MarkSlot this is true again only once the current method
  // has been copied over the slot.
  bool SlotStored() { return ws.settings.currentSlot() == ws.method(); }

  RangePart part;
};

TEST_F(RangePartTest, TimeAxisTakesTheTextsAndTheRange) {
  const AxisFields opened = Opened(CM_X_AXIS, Dialog::TimeAxis);
  EXPECT_EQ(opened.axis, Axis::Time);
  EXPECT_EQ(opened.minText, "0");
  EXPECT_EQ(opened.maxText, "100 s");

  // With slot 4 made current, the check of records[4] below shows that the store follows
  // currentMethod.
  ws.settings.image.table.currentMethod = 4;
  SetAxis(CM_X_AXIS, Dialog::TimeAxis, "0", "2 min");
  EXPECT_EQ(ws.method().timeMinText.str(), "0");
  EXPECT_EQ(ws.method().timeMaxText.str(), "2 min");
  EXPECT_EQ(ws.timeAxis.minValue, 0.0);
  // The limits are kept in seconds, so 2 min becomes 120.0; the typed unit survives only as
  // unitName.
  EXPECT_EQ(ws.timeAxis.maxValue, 120.0);
  EXPECT_EQ(ws.timeAxis.unitName, "min");
  EXPECT_EQ(ws.timeAxis.decimals, 3);  // m = 2
  EXPECT_TRUE(ws.settings.image.table.records[4] == ws.method());
  // One repaint for the Cancel in Opened and one for the OK in SetAxis.
  EXPECT_EQ(ops.repaints, 2);
}

TEST_F(RangePartTest, PotentialAxisTakesTheTextsAndTheRange) {
  const AxisFields opened = Opened(CM_Y_AXIS, Dialog::PotentialAxis);
  EXPECT_EQ(opened.axis, Axis::Potential);
  EXPECT_EQ(opened.minText, "-100");
  EXPECT_EQ(opened.maxText, "300 mV");

  SetAxis(CM_Y_AXIS, Dialog::PotentialAxis, "-500", "500 mV");
  EXPECT_EQ(ws.method().potentialMaxText.str(), "500 mV");
  EXPECT_NEAR(ws.potentialAxis.maxValue, 0.5, 1e-12);
  EXPECT_EQ(ws.potentialAxis.unitName, "mV");
  EXPECT_TRUE(SlotStored());
  EXPECT_TRUE(run.magnitudes.empty());  // idle: nothing sent
}

TEST_F(RangePartTest, CancelStillStoresTheMethodAndRepaints) {
  const MethodRecord before = ws.method();
  const std::vector<std::pair<int, Dialog>> commands{{CM_X_AXIS, Dialog::TimeAxis},
                                                     {CM_Y_AXIS, Dialog::PotentialAxis},
                                                     {CM_DAMPING, Dialog::Damping},
                                                     {CM_PERIOD, Dialog::Period},
                                                     {CM_DESCRIPTION, Dialog::Description}};
  for (const auto& [command, dialog] : commands) {
    SCOPED_TRACE(DialogResource(dialog));
    MarkSlot();
    // The counter runs on through the loop, so each command is measured against its value just
    // before it.
    const int repaints = ops.repaints;
    ops.Command(command);  // no script: Cancel
    EXPECT_EQ(win.dialogsRun.back(), dialog);
    EXPECT_TRUE(SlotStored());
    EXPECT_EQ(ops.repaints, repaints + 1);
  }
  // The copy goes from the method to the slot and not back, or the mark would now be in the
  // method.
  EXPECT_TRUE(ws.method() == before);
}

TEST_F(RangePartTest, ThePotentialAxisReachesAHeldSystemAfterTheTableHasIt) {
  bool storedFirst = false;
  // Looks at the slot at the moment the range is sent: the new text has to be in the table by
  // then. The period command uses the opposite order.
  run.onChange = [&] { storedFirst = ws.settings.currentSlot().potentialMaxText.str() == "500 mV"; };
  for (RunState state : {RunState::Measuring, RunState::Paused, RunState::PausedBeforeStart}) {
    ws.runState = state;
    SetAxis(CM_Y_AXIS, Dialog::PotentialAxis, "-500", "500 mV");
  }
  ASSERT_EQ(run.magnitudes.size(), 3u);
  // One number stands for the range: -500 to 500 mV is sent as 0.5, in volts.
  for (double magnitude : run.magnitudes) EXPECT_NEAR(magnitude, 0.5, 1e-12);
  EXPECT_TRUE(storedFirst);

  ops.Command(CM_Y_AXIS);  // Cancel while paused: the range in force is sent again
  EXPECT_EQ(run.magnitudes.size(), 4u);
  ws.runState = RunState::Idle;
  SetAxis(CM_Y_AXIS, Dialog::PotentialAxis, "-1", "1 V");
  // The range did change to 1 V, but an idle system is sent nothing, so the count stays at 4.
  EXPECT_EQ(run.magnitudes.size(), 4u);
  EXPECT_TRUE(run.periods.empty());
}

TEST_F(RangePartTest, TheGraphsDoubleClickRunsTheAxisStepsWithoutTheRepaint) {
  ws.runState = RunState::Measuring;
  MarkSlot();
  Answer<AxisFields>(Dialog::TimeAxis, [](AxisFields& f) { f.maxText = "50 s"; });
  part.RunTimeAxisDialog(false);
  EXPECT_EQ(ws.timeAxis.maxValue, 50.0);
  EXPECT_TRUE(SlotStored());
  MarkSlot();
  part.RunPotentialAxisDialog(false);  // Cancel
  EXPECT_TRUE(SlotStored());
  ASSERT_EQ(run.magnitudes.size(), 1u);
  EXPECT_NEAR(run.magnitudes[0], 0.3, 1e-12);  // the axis as it was: -100 to 300 mV
  EXPECT_EQ(ops.repaints, 0);
}

TEST_F(RangePartTest, DampingTakesAWholePercentAndItsFactors) {
  DampingFields opened;
  // This sets the method alone and leaves ws.damping as it was; the command derives the two
  // factors from it. 12 percent gives 0.12 and its complement 1 - 0.12 = 0.88.
  ws.method().damping.set(12);
  Capture(Dialog::Damping, opened);
  ops.Command(CM_DAMPING);
  EXPECT_EQ(opened.text, "12");
  EXPECT_NEAR(ws.damping.dampingFactor, 0.12, 1e-11);  // also after Cancel
  EXPECT_NEAR(ws.damping.dampingComplement, 0.88, 1e-11);
  Answer<DampingFields>(Dialog::Damping, [](DampingFields& f) { f.text = "50"; });
  ops.Command(CM_DAMPING);
  EXPECT_EQ(ws.method().damping.get(), 50);
  EXPECT_NEAR(ws.damping.dampingFactor, 0.5, 1e-11);
  EXPECT_NEAR(ws.damping.dampingComplement, 0.5, 1e-11);
  EXPECT_TRUE(SlotStored());
}

TEST_F(RangePartTest, APeriodOfFiveHundredthsIsMeasuredAtFiftyFiveThousandths) {
  ws.runState = RunState::Measuring;
  Period("0.05");
  // The typed 0.05 is raised to the shortest period. Stored gives the value in the form the record
  // keeps, so the comparison can be exact.
  EXPECT_EQ(ws.method().period, Stored(0.055));
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});

  // Opened again it shows 2 decimals, and OK without a change takes what it shows.
  PeriodFields opened;
  // The script only copies the fields and closes with OK, so the text on show is read back as if
  // typed: 0.055 appears as "0.06", and 0.06 becomes the new period.
  Answer<PeriodFields>(Dialog::Period, [&opened](PeriodFields& f) { opened = f; });
  ops.Command(CM_PERIOD);
  EXPECT_EQ(opened.text, "0.06");
  EXPECT_EQ(ws.method().period, Stored(0.06));
  EXPECT_EQ(run.periods, (std::vector<double>{kShortest, Stored(0.06).ToDouble()}));
  EXPECT_TRUE(SlotStored());
}

TEST_F(RangePartTest, PeriodStepsComeBeforeTheTableAndAfterCancelToo) {
  // A period shorter than the shortest, as a data file may bring it.
  ws.method().period = Stored(0.02);
  ws.runState = RunState::Measuring;
  bool storedBefore = true;
  // storedBefore starts as true, so the check below also fails if the callback never runs. At the
  // time of the call the slot still holds the period from before the 0.02 was set.
  run.onChange = [&] { storedBefore = SlotStored(); };
  ops.Command(CM_PERIOD);  // Cancel
  // Cancel does not keep the short period: 0.02 is raised to 0.055 and sent all the same.
  EXPECT_EQ(ws.method().period, Stored(0.055));
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});
  EXPECT_FALSE(storedBefore);  // the table is brought up to date after the restart
  EXPECT_TRUE(SlotStored());

  ws.runState = RunState::Paused;  // the timer waits for the run to go on
  Period("2");
  EXPECT_EQ(ws.method().period.ToDouble(), 2.0);
  // The method has its 2 s, but no second entry is sent while paused, unlike the potential axis,
  // which is sent in that state too.
  EXPECT_EQ(run.periods, std::vector<double>{kShortest});
}

TEST_F(RangePartTest, DescriptionLinesAreReplacedAndCut) {
  ws.method().description[2].set("Lake sample");
  DescriptionFields opened;
  Capture(Dialog::Description, opened);
  ops.Command(CM_DESCRIPTION);
  EXPECT_EQ(opened.lines[2], "Lake sample");
  EXPECT_EQ(opened.lines[0], "");

  const std::string longLine(70, 'x');
  Answer<DescriptionFields>(Dialog::Description, [&](DescriptionFields& f) {
    f.lines[3] = "Müller";
    f.lines[9] = longLine;
    // An empty line must clear "Lake sample", not leave the former text standing.
    f.lines[2] = "";
  });
  ops.Command(CM_DESCRIPTION);
  EXPECT_EQ(ws.method().description[3].str(), "Müller");
  // Of the 70 characters typed, the first 63 are kept.
  EXPECT_EQ(ws.method().description[9].str(), std::string(63, 'x'));
  EXPECT_EQ(ws.method().description[2].str(), "");
  EXPECT_TRUE(SlotStored());
}

}  // namespace
}  // namespace marvane
