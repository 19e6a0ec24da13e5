#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include "workspace/audit_hook.h"
#include "workspace/command_table.h"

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
  EXPECT_EQ(ws.valves.cycleTime, 20.0);  // the default program's cycle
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
  EXPECT_EQ(ws.potentialAxis.maxValue, 1.0);
  EXPECT_EQ(ws.valves.cycleTime, cycle);
}

TEST(CommandTable, RoutesNumbersAndRangesToTheirHandlers) {
  CommandTable table;
  std::vector<int> seen;
  table.Add(101, [&](int c) { seen.push_back(c); });
  table.Add(510, 519, [&](int c) { seen.push_back(-c); });
  EXPECT_TRUE(table.Run(101));
  EXPECT_TRUE(table.Run(510));
  EXPECT_TRUE(table.Run(519));
  EXPECT_FALSE(table.Run(520));
  EXPECT_FALSE(table.Run(102));
  EXPECT_EQ(seen, (std::vector<int>{101, -510, -519}));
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
