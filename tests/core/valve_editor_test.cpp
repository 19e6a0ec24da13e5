#include "valves/valve_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/raster_canvas.h"
#include "graph_test_support.h"

namespace marvane {
namespace {

using test::kBlue;
using test::kWhite;

const COLORREF kLightCyan = COLORREF::Rgb(128, 255, 255);

struct Box {
  std::string text, caption;
  std::uint16_t style;
  friend bool operator==(const Box&, const Box&) = default;
};

struct RecordedBoxes : ValveEditorMessages {
  std::vector<Box> shown;
  void MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    shown.push_back({text, caption, style});
  }
};

std::vector<std::uint32_t> Pixels(const RasterCanvas& c) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) p.push_back(c.PixelAt(x, y).value.get());
  return p;
}

TEST(ValveEditor, FieldsOfEveryValve) {
  ValveProgram p = DefaultValveProgram();
  p.stopOpen[6].set(1);
  p.pauseOpen[7].set(1);
  p.pauseOpen[2].set(2);  // only 1 counts as checked
  p.switchTimes[5].set("1,2");
  const ValveEditorFields f = ValveEditor(p).OpeningFields();
  EXPECT_EQ(f.stopOpen, (std::array<bool, 8>{true, false, false, false, false, false, true, false}));
  EXPECT_EQ(f.pauseOpen, (std::array<bool, 8>{true, false, false, false, false, false, false, true}));
  EXPECT_EQ(f.switchTimes, (std::array<std::string, 8>{"0,5,5,20", "5,5,20", "", "", "", "1,2", "", ""}));
  EXPECT_EQ(f.cycleTimeText, "30");
  EXPECT_EQ(f.cycleCountText, "3");
}

TEST(ValveEditor, IdsOfTheControls) {
  EXPECT_EQ(StopBoxId(1), 101);
  EXPECT_EQ(StopBoxId(8), 108);
  EXPECT_EQ(PauseBoxId(1), 109);
  EXPECT_EQ(PauseBoxId(8), 116);
  EXPECT_EQ(SwitchEditId(1), 117);
  EXPECT_EQ(SwitchEditId(8), 124);
}

// Nothing is drawn before the first tick; a tick draws what the edits say, and one
// whose program does not compile leaves the last diagram on the screen.
TEST(ValveEditor, PreviewFollowsTheEditsAndFreezesWhenInvalid) {
  const ValveProgram program = DefaultValveProgram();
  ValveEditor editor(program);
  RasterCanvas c(492, 238);
  EXPECT_FALSE(editor.hasDiagram());
  EXPECT_EQ(c.PixelAt(300, 40), kWhite);

  ValveEditorFields f = editor.OpeningFields();
  ASSERT_TRUE(editor.Tick(f, c));
  EXPECT_TRUE(editor.hasDiagram());
  EXPECT_EQ(c.PixelAt(300, 40), kLightCyan);
  EXPECT_EQ(c.PixelAt(335, 48), kLightCyan);  // valve 1 closed from 5 to 10 s of 30 (x 320 to 350)
  EXPECT_EQ(c.PixelAt(335, 60), kBlue);

  f.switchTimes[0] = "0,10";  // open 0 .. 10 s: high up to x = 350
  ASSERT_TRUE(editor.Tick(f, c));
  EXPECT_EQ(c.PixelAt(335, 48), kBlue);
  EXPECT_EQ(c.PixelAt(335, 60), kLightCyan);
  EXPECT_EQ(editor.program().switchTimes[0].str(), "0,10");
  const std::vector<std::uint32_t> shown = Pixels(c);

  for (const char* field : {"list", "cycle time", "count"}) {
    ValveEditorFields bad = f;
    if (std::string(field) == "list") bad.switchTimes[1] = "5,x";
    if (std::string(field) == "cycle time") bad.cycleTimeText = "0";
    if (std::string(field) == "count") bad.cycleCountText = "";
    EXPECT_FALSE(editor.Tick(bad, c)) << field;
    EXPECT_EQ(Pixels(c), shown) << field;
    EXPECT_EQ(editor.preview().schedule.entries[2].openMask, 3) << field;  // at 5 s, with valve 1 still open
  }
  EXPECT_EQ(program, DefaultValveProgram());  // the caller's program is not touched
}

// The tick reads the edits only; check boxes reach the program through OK.
TEST(ValveEditor, TickLeavesTheCheckBoxesUnread) {
  ValveEditor editor(DefaultValveProgram());
  ValveEditorFields f = editor.OpeningFields();
  f.stopOpen[1] = true;
  f.pauseOpen[0] = false;
  f.switchTimes[6] = "3";
  RasterCanvas c(492, 238);
  ASSERT_TRUE(editor.Tick(f, c));
  EXPECT_EQ(editor.program().stopOpen[1].get(), 0);
  EXPECT_EQ(editor.program().pauseOpen[0].get(), 1);
  EXPECT_EQ(editor.program().switchTimes[6].str(), "3");
  EXPECT_EQ(editor.preview().schedule.entries[kStopEntry].openMask, 1);
}

TEST(ValveEditor, OkWithAnInvalidProgramShowsProgramDataError) {
  const ValveProgram before = DefaultValveProgram();
  ValveProgram working = before;
  CompiledValves window;
  ASSERT_TRUE(CompileValveProgram(working, window));
  const CompiledValves windowBefore = window;

  ValveEditor editor(working);
  ValveEditorFields f = editor.OpeningFields();
  f.switchTimes[7] = "0,-5";  // valve 8, out of sight
  f.stopOpen[3] = true;
  RecordedBoxes boxes;
  EXPECT_FALSE(editor.Accept(f, working, window, boxes));
  EXPECT_EQ(boxes.shown, (std::vector<Box>{{"Program data error", "Valve program", 0x30}}));
  EXPECT_EQ(working, before);
  EXPECT_EQ(window.schedule, windowBefore.schedule);

  // Mended, OK again stores it.
  f.switchTimes[7] = "0,5";
  EXPECT_TRUE(editor.Accept(f, working, window, boxes));
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(working.switchTimes[7].str(), "0,5");
  EXPECT_EQ(working.stopOpen[3].get(), 1);
}

// Changing only a stop or pause box puts the new states into the window's schedule.
TEST(ValveEditor, OkCompilesTheCheckBoxesIntoTheWindowSchedule) {
  ValveProgram working = DefaultValveProgram();
  working.stopOpen[5].set(2);  // stored as something else than 1: read back as 0
  CompiledValves window;
  ValveEditor editor(working);
  ValveEditorFields f = editor.OpeningFields();
  f.stopOpen[2] = true;    // valve 3
  f.pauseOpen[0] = false;  // valve 1
  f.pauseOpen[4] = true;   // valve 5
  RecordedBoxes boxes;
  ASSERT_TRUE(editor.Accept(f, working, window, boxes));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(window.schedule.entries[kStopEntry].openMask, 0x05);
  EXPECT_EQ(window.schedule.entries[kPauseEntry].openMask, 0x10);
  EXPECT_EQ(window.cycleTime, 30);
  EXPECT_EQ(window.cycleCount, 3);
  EXPECT_EQ(working.stopOpen[2].get(), 1);
  EXPECT_EQ(working.stopOpen[5].get(), 0);
  EXPECT_EQ(working.pauseOpen[0].get(), 0);
  EXPECT_EQ(working.switchTimes[0].str(), "0,5,5,20");
}

// The fields hold no more than the program does: 100 characters a list, 20 a cycle text.
TEST(ValveEditor, LongTextsAreCutToTheirFields) {
  ValveProgram working = DefaultValveProgram();
  CompiledValves window;
  ValveEditor editor(working);
  ValveEditorFields f = editor.OpeningFields();
  std::string list = "1";
  while (list.size() < 99) list += ",1";           // 99 characters, 50 ones
  f.switchTimes[2] = list + ",7";                  // the ",7" lies past character 100 but for its comma
  f.cycleTimeText = std::string(18, '0') + "201";  // 21 characters: the 1 is cut off
  RecordedBoxes boxes;
  ASSERT_TRUE(editor.Accept(f, working, window, boxes));
  EXPECT_EQ(working.switchTimes[2].str(), list + ",");
  EXPECT_EQ(working.cycleTimeText.str(), std::string(18, '0') + "20");
  EXPECT_EQ(window.cycleTime, 20);
}

}  // namespace
}  // namespace marvane
