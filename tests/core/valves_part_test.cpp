/*
 * Runs the valve menu commands through a rig of fakes and checks what they leave in the workspace,
 * the stored settings and the menu. A script queued for the valves dialog plays the user who edits
 * and presses OK; with none queued the dialog counts as cancelled.
 */
#include "valves/valves_part.h"

#include <gtest/gtest.h>

#include "part_rig.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class ValvesPartTest : public ::testing::Test {
 protected:
  ValvesPartTest() : win(rig.win), ops(rig.ops), ws(rig.ws), valves(rig.valves) { valves.SetUp(); }
  // The valve masks written to the controller, in order.
  std::vector<std::string> Writes() const {
    std::vector<std::string> w;
    for (const std::string& call : rig.device.log->Calls())
      if (call.rfind("DevWriteValue(25", 0) == 0) w.push_back(call);
    return w;
  }

  // Must stay the first member: the references below are bound to its parts, and members are
  // initialized in the order of declaration.
  test::PartRig rig;
  test::FakeWindow& win;
  test::FakeOperations& ops;
  Workspace& ws;
  ValvesPart& valves;
};

TEST_F(ValvesPartTest, TheEditorsOkStopsTakesTheProgramAndStoresTheMethod) {
  // Fills in both the program's text and the compiled valves, as the workspace holds each of them;
  // returning true stands for OK.
  win.dialogScripts[Dialog::Valves].push_back([](DialogFields& f) {
    auto& v = dynamic_cast<ValvesFields&>(f);
    v.program.cycleTimeText.set("30");
    v.valves.cycleTime = 30;
    return true;
  });
  ops.Command(CM_VALVES);
  EXPECT_EQ(ws.method().valveProgram.cycleTimeText.str(), "30");
  EXPECT_EQ(ws.valves.cycleTime, 30.0);
  EXPECT_EQ(ws.settings.image.table.records[0].valveProgram.cycleTimeText.str(), "30");
  // The handler issues Stop itself, so it is recorded after the command that opened the editor.
  EXPECT_EQ(ops.commands, (std::vector<int>{CM_VALVES, CM_STOP}));
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(ValvesPartTest, CancelKeepsTheRunAndTheProgram) {
  const ValveProgram before = ws.method().valveProgram;
  // Sets the stored record apart from the working method, so the last check can tell that the copy
  // is made even on Cancel.
  ws.settings.image.table.records[0].damping.set(7);  // the working method is copied back
  ops.Command(CM_VALVES);
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::Valves});
  EXPECT_TRUE(ws.method().valveProgram == before);
  EXPECT_EQ(ops.commands, std::vector<int>{CM_VALVES});  // no Stop
  EXPECT_EQ(ws.settings.image.table.records[0].damping.get(), ws.method().damping.get());
}

TEST_F(ValvesPartTest, OptionsToggleTheirCheckMarks) {
  EXPECT_TRUE(win.menuChecks[CM_USING_VALVES]);
  ops.Command(CM_USING_VALVES);
  EXPECT_EQ(ws.settings.display.usingValves, 0);
  EXPECT_FALSE(win.menuChecks[CM_USING_VALVES]);
  ws.settings.display.stopIfMaxTime = 7;  // anything but 0 becomes 0
  ops.Command(CM_STOP_IF_MAX_TIME);
  EXPECT_EQ(ws.settings.display.stopIfMaxTime, 0);
  // From 0 the option goes to 1, not back to the 7 it held before.
  ops.Command(CM_STOP_IF_MAX_TIME);
  EXPECT_EQ(ws.settings.display.stopIfMaxTime, 1);
  EXPECT_TRUE(win.menuChecks[CM_STOP_IF_MAX_TIME]);
}

}  // namespace
}  // namespace marvane
