#include "app/shell.h"

#include <gtest/gtest.h>

#include "document_fixture.h"
#include "fake_window.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class ShellTest : public test::DocumentFixture {
 protected:
  ShellTest() : shell(ws, rig.ports, ops, doc) { shell.Register(ops.table); }

  ShellPart shell;
};

TEST_F(ShellTest, ExitAsksAndCancelKeepsEverything) {
  Measure(5);
  win.boxAnswers = {IDCANCEL};
  ops.Command(CM_EXIT);
  EXPECT_FALSE(win.destroyed);
  EXPECT_EQ(ws.series.size(), 5u);
  EXPECT_TRUE(ws.document.dataModified);

  win.boxAnswers = {IDNO};
  ops.Command(CM_EXIT);
  EXPECT_TRUE(win.destroyed);
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));  // never written on exit
}

TEST_F(ShellTest, FailedConfigWriteKeepsRunningAndTheOldFile) {
  std::filesystem::create_directory(Path("merkon.ini"));  // cannot be replaced by a file
  Measure(2);
  ops.Command(CM_CONFIG_WRITE);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find(Path("merkon.ini").string()), std::string::npos);
  EXPECT_FALSE(win.destroyed);
  EXPECT_EQ(ws.series.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(Path("merkon.ini")));
}

TEST_F(ShellTest, CloseStopsReleasesThePointsAndEndsTheWindowOnce) {
  Measure(3);
  win.timerMs = 1000;
  win.texts[ST_STATUS] = "Measuring";
  win.boxAnswers = {IDNO};
  EXPECT_TRUE(shell.Close());
  EXPECT_TRUE(win.destroyed);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(win.timerMs, -1);
  EXPECT_EQ(win.texts[ST_STATUS], "");
  EXPECT_EQ(std::count(ops.commands.begin(), ops.commands.end(), CM_STOP), 1);
  // A second close (the close box after Exit) asks nothing more.
  EXPECT_TRUE(shell.Close());
  EXPECT_EQ(win.boxes.size(), 1u);
}

TEST_F(ShellTest, HelpAndAboutRepaintAfterwards) {
  ops.Command(CM_HELP_INDEX);
  EXPECT_EQ(win.helpShown, 1);
  ops.Command(CM_ABOUT);
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::About});
  EXPECT_EQ(ops.repaints, 2);
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

TEST_F(ShellTest, AnotherQuestionBeforeClosingCanKeepTheWindow) {
  bool agree = false;
  int asked = 0;
  shell.AlsoAskBeforeClosing([&] {
    ++asked;
    return agree;
  });
  ops.Command(CM_EXIT);
  EXPECT_FALSE(win.destroyed);
  agree = true;
  ops.Command(CM_EXIT);
  EXPECT_TRUE(win.destroyed);
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace marvane
