#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "draw/raster_canvas.h"
#include "fake_window.h"
#include "workspace/audit_hook.h"
#include "workspace/command_table.h"
#include "workspace/commands.h"
#include "workspace/status_readouts.h"
#include "workspace/status_texts.h"

namespace marvane {
namespace {

TEST(Workspace, RebuildTakesEverythingDerivedFromTheWorkingMethod) {
  Workspace ws;
  ws.settings.method = DefaultMethodRecord();
  MethodRecord& m = ws.method();
  m.timeMaxText.set("2 min");
  m.potentialMinText.set("-500");
  m.potentialMaxText.set("500 mV");
  m.damping.set(50);
  Rebuild(ws);
  EXPECT_EQ(ws.timeAxis.maxValue, 120.0);
  EXPECT_NEAR(ws.potentialAxis.maxValue, 0.5, 1e-12);
  EXPECT_EQ(ws.damping.dampingFactor, 0.5);
  EXPECT_EQ(ws.valves.cycleTime, 30.0);  // the default program's cycle
}

TEST(Workspace, ATextThatDoesNotParseKeepsWhatIsInForce) {
  Workspace ws;
  ws.settings.method = DefaultMethodRecord();
  ws.method().timeMaxText.set("5 min");
  Rebuild(ws);
  const double cycle = ws.valves.cycleTime;
  ws.method().timeMaxText.set("five");
  ws.method().potentialMaxText.set("1 parsec");
  ws.method().valveProgram.cycleTimeText.set("x");
  Rebuild(ws);
  EXPECT_EQ(ws.timeAxis.maxValue, 300.0);
  EXPECT_NEAR(ws.potentialAxis.maxValue, 0.3, 1e-12);  // the default's 300 mV
  EXPECT_EQ(ws.valves.cycleTime, cycle);
}

// The graph's readouts land in the status texts by what they are; a new frame empties
// 902 .. 906 and leaves the run's status (901) and its cycle (907) alone.
TEST(StatusReadouts, EachReadoutHasItsStatusText) {
  test::FakeWindow window;
  for (int id = ST_STATUS; id <= ST_RUN; ++id) window.texts[id] = "x";
  StatusReadouts readouts(window);
  readouts.ShowTime("40.0 s");
  readouts.ShowPotential("0.600 V");
  readouts.ShowPointIndex(12);
  readouts.ShowCharge("Charge  1.200 Vs");
  EXPECT_EQ(window.texts, (std::map<int, std::string>{{901, "x"},
                                                      {902, "x"},
                                                      {903, "40.0 s"},
                                                      {904, "0.600 V"},
                                                      {905, "12"},
                                                      {906, "Charge  1.200 Vs"},
                                                      {907, "x"}}));
  readouts.ClearCharge();
  EXPECT_EQ(window.texts[ST_CHARGE], "");
  EXPECT_EQ(window.texts[ST_COUNT], "12");
  readouts.ClearReadouts();
  EXPECT_EQ(window.texts, (std::map<int, std::string>{
                              {901, "x"}, {902, ""}, {903, ""}, {904, ""}, {905, ""}, {906, ""}, {907, "x"}}));
}

// The strip the graph paints is the window's: on the button row, from the right edge of
// the last button, and the workspace's graph paints it.
TEST(Workspace, TheGraphPaintsTheToolbarStripRightOfTheButtons) {
  int buttonsRight = 0;
  for (const ToolbarControl& c : ToolbarControls()) {
    if (c.kind != ToolbarControl::Button) continue;
    EXPECT_EQ(c.y, kToolbarStrip.top) << c.text;
    EXPECT_EQ(c.y + c.h, kToolbarStrip.bottom) << c.text;
    buttonsRight = std::max(buttonsRight, c.x + c.w);
  }
  EXPECT_EQ(kToolbarStrip.left, buttonsRight - 1);  // on the last button's edge, as they overlap each other

  Workspace ws;
  ws.settings.method = DefaultMethodRecord();
  Rebuild(ws);
  ASSERT_EQ(ws.graph.toolbarStrip(), kToolbarStrip);
  ws.graph.SetClientSize(900, 600);
  const COLORREF untouched = COLORREF::Rgb(0, 100, 0);
  RasterCanvas canvas(900, 600, untouched);
  test::FakeWindow window;
  StatusReadouts readouts(window);
  ws.graph.PaintGraph(canvas, ws.graphSource(), readouts);
  EXPECT_EQ(canvas.PixelAt(599, 22), untouched);
  EXPECT_EQ(canvas.PixelAt(600, 22), COLORREF::Rgb(0, 0, 0));
  EXPECT_EQ(canvas.PixelAt(601, 23), COLORREF::Rgb(192, 192, 192));
  EXPECT_EQ(canvas.PixelAt(899, 46), COLORREF::Rgb(0, 0, 0));
  EXPECT_EQ(canvas.PixelAt(601, 47), untouched);
}

TEST(CommandTable, RoutesNumbersAndRangesToTheirHandlers) {
  CommandTable table;
  std::vector<int> seen;
  table.Add(101, [&](int c) { seen.push_back(c); });
  // Both ends belong to the range, and the handler gets the actual number; the minus sign shows
  // which handler ran.
  table.Add(510, 519, [&](int c) { seen.push_back(-c); });
  EXPECT_TRUE(table.Run(101));
  EXPECT_TRUE(table.Run(510));
  EXPECT_TRUE(table.Run(519));
  EXPECT_FALSE(table.Run(520));
  EXPECT_FALSE(table.Run(102));
  EXPECT_EQ(seen, (std::vector<int>{101, -510, -519}));
  // A number may have one handler only: 515 lies inside the range, 500 to 510 meets it in 510
  // alone, and 101 is taken.
  EXPECT_THROW(table.Add(515, [](int) {}), std::logic_error);
  EXPECT_THROW(table.Add(500, 510, [](int) {}), std::logic_error);
  EXPECT_THROW(table.Add(101, [](int) {}), std::logic_error);
}

// A reason is a short text: blanks around it go, an empty one or one longer than the
// limit is refused with words.
TEST(AuditReason, IsAShortTextNotEmpty) {
  std::string refusal;
  EXPECT_EQ(TakeAuditReason(" \t new column\r\n", refusal), "new column");
  EXPECT_FALSE(TakeAuditReason(" \r\n ", refusal));
  EXPECT_EQ(refusal, "A reason is required for this change. Type a short text, or Cancel to leave it unchanged.");
  EXPECT_TRUE(TakeAuditReason(std::string(kAuditReasonMax, 'x'), refusal));
  EXPECT_FALSE(TakeAuditReason(std::string(kAuditReasonMax + 1, 'x'), refusal));
  EXPECT_EQ(refusal, "The reason is 501 characters long; at most 500 are kept. Shorten it.");
}

}  // namespace
}  // namespace marvane
