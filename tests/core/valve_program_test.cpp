#include "schedule/valve_program.h"

#include <gtest/gtest.h>

namespace marvane {
namespace {

std::vector<std::pair<double, int>> Events(const CompiledValves& c) {
  std::vector<std::pair<double, int>> events;
  for (int i = 1; i <= kLastEventEntry; ++i) {
    const ValveEvent& e = c.schedule.entries[static_cast<std::size_t>(i)];
    // Time 0 marks an unused entry, except in entry 1, which holds the state at the start of the
    // cycle.
    if (i > 1 && e.time == 0) break;
    events.emplace_back(e.time, e.openMask);
  }
  return events;
}

using EventList = std::vector<std::pair<double, int>>;

TEST(ValveProgram, DefaultsCompileToTheWorkedExample) {
  CompiledValves c;
  ASSERT_TRUE(CompileValveProgram(DefaultValveProgram(), c));
  EXPECT_EQ(Events(c), (EventList{{0, 1}, {5, 2}, {10, 1}, {30, 0}}));
  EXPECT_EQ(c.schedule.entries[kStopEntry].openMask, 1);
  EXPECT_EQ(c.schedule.entries[kPauseEntry].openMask, 1);
  EXPECT_EQ(c.cycleTime, 30.0);
  EXPECT_EQ(c.cycleCount, 3);

  ValveProgram p = DefaultValveProgram();
  p.switchTimes[2].set("2,5");
  ASSERT_TRUE(CompileValveProgram(p, c));
  EXPECT_EQ(Events(c), (EventList{{0, 1}, {2, 5}, {5, 6}, {7, 2}, {10, 1}, {30, 0}}));
}

TEST(ValveProgram, ListsThatMeanTheSame) {
  // An empty part is skipped, not read as a zero duration, which would swap the open and closed
  // times after it. A space is accepted before a number; the next test has one after a number
  // refused.
  for (const char* list : {"0,5,5,10", "0,5,5,10,", "0,,5,5,10", "0, 5,5,10"}) {
    ValveProgram p = DefaultValveProgram();
    p.switchTimes[0].set(list);
    CompiledValves c;
    ASSERT_TRUE(CompileValveProgram(p, c)) << list;
    EXPECT_EQ(Events(c), (EventList{{0, 1}, {5, 2}, {10, 1}, {20, 0}})) << list;
  }
}

TEST(ValveProgram, InvalidProgramsChangeNothing) {
  struct Case {
    int valve;
    const char* list;
    const char* cycle;
    const char* count;
  };
  const Case cases[] = {{8, "0,-5", "20", "3"}, {8, "0,5a", "20", "3"}, {1, "0 ,5", "20", "3"}, {1, "0,5", "0", "3"},
                        {1, "0,5", "-1", "3"},  {1, "0,5", "20", ""},   {1, "0,5", "20", "-1"}};
  for (const Case& k : cases) {
    ValveProgram p = DefaultValveProgram();
    p.switchTimes[static_cast<std::size_t>(k.valve - 1)].set(k.list);
    p.cycleTimeText.set(k.cycle);
    p.cycleCountText.set(k.count);
    CompiledValves c;
    // A mark that shows whether a refused program has written to the result.
    c.cycleTime = 99;
    EXPECT_FALSE(CompileValveProgram(p, c)) << k.list << " " << k.cycle << " " << k.count;
    EXPECT_EQ(c.cycleTime, 99);
  }
  ValveProgram p = DefaultValveProgram();
  p.cycleCountText.set("0");  // no limit
  CompiledValves c;
  EXPECT_TRUE(CompileValveProgram(p, c));
  EXPECT_EQ(c.cycleCount, 0);
}

TEST(ValveProgram, EdgesOfTheCycle) {
  ValveProgram p{};
  p.cycleTimeText.set("20");
  p.cycleCountText.set("1");
  p.switchTimes[0].set("0,0");       // zero duration opens nothing
  p.switchTimes[1].set("5,5,10");    // last opening at 20 s is never reached
  p.switchTimes[2].set("5,5,10,5");  // closes at the cycle end... and beyond it
  CompiledValves c;
  ASSERT_TRUE(CompileValveProgram(p, c));
  // Valves 2 and 3 share the instant 5 s, so one event carries both bits, 2 + 4 = 6. Valve 3 opens
  // again from 20 to 25 s, and these events stay in the schedule although the cycle ends at 20 s.
  EXPECT_EQ(Events(c), (EventList{{0, 0}, {5, 6}, {10, 0}, {20, 4}, {25, 0}}));
}

TEST(ValveProgram, PartsAreCutToTenCharacters) {
  std::array<double, 51> t{};
  int n = 0;
  ASSERT_TRUE(ParseSwitchTimes("0.12345678901", t, n));
  ASSERT_EQ(n, 1);
  // Parsed times start at index 1. The first ten characters are 0.12345678; the digits cut off
  // would add about 9e-9, far more than the tolerance.
  EXPECT_NEAR(t[1], 0.12345678, 1e-11);
}

TEST(ValveProgram, TooManyEventsAreRefusedNotWrittenPastTheSchedule) {
  ValveProgram p{};
  p.cycleTimeText.set("1000");
  p.cycleCountText.set("1");
  // Four valves switching at different instants need more than 97 events.
  for (int v = 0; v < 4; ++v) {
    std::string list = "0." + std::to_string(v + 1);
    // 49 instants a valve, offset by 0.1 s so that none coincide: 196 events from a list of 99
    // characters.
    for (int i = 0; i < 48; ++i) list += ",1";
    p.switchTimes[static_cast<std::size_t>(v)].set(list);
  }
  CompiledValves c;
  EXPECT_FALSE(CompileValveProgram(p, c));
}

// Valve 1 switching every second from 1 to 50 s gives 51 events (with the one at 0 s);
// valve 2 switching at 0.5, 1.5, ... adds one event an instant. Entries 1 .. 97 hold
// events, so 46 more fit and 47 do not.
TEST(ValveProgram, TheScheduleHoldsNinetySevenEvents) {
  for (int instants : {46, 47}) {
    ValveProgram p{};
    p.cycleTimeText.set("50");
    p.cycleCountText.set("1");
    std::string one = "1", two = "0.5";
    for (int i = 1; i < 50; ++i) one += ",1";
    for (int i = 1; i < instants; ++i) two += ",1";
    p.switchTimes[0].set(one);
    p.switchTimes[1].set(two);
    CompiledValves c;
    ASSERT_EQ(CompileValveProgram(p, c), instants == 46) << instants;
    if (instants == 47) continue;
    EXPECT_EQ(ScheduleEventCount(c.schedule), 97);
    const EventList events = Events(c);
    // Valve 1 is open in [1, 2), [3, 4), ..., valve 2 in [0.5, 1.5), [2.5, 3.5), ...
    EXPECT_EQ(events[0], (std::pair<double, int>{0, 0}));
    EXPECT_EQ(events[1], (std::pair<double, int>{0.5, 2}));
    EXPECT_EQ(events[2], (std::pair<double, int>{1, 3}));
    EXPECT_EQ(events[3], (std::pair<double, int>{1.5, 1}));
    EXPECT_EQ(events[91], (std::pair<double, int>{45.5, 1}));
    EXPECT_EQ(events[92], (std::pair<double, int>{46, 0}));
    EXPECT_EQ(events[96], (std::pair<double, int>{50, 0}));
    EXPECT_EQ(c.schedule.entries[98], ValveEvent{});
  }
}

// Merging into a schedule of events already there, as the compiler does valve by valve.
TEST(ValveProgram, MergeOpenIntervalIntoAnExistingSchedule) {
  // The second interval adds events at 2 and 7 s and sets bit 4 in the one at 5 s between them.
  // The last one ends where an event already stands, so it changes only the mask at 0 s and adds
  // no entry.
  ValveSchedule s;
  ASSERT_TRUE(MergeOpenInterval(s, 5, 10, 1));
  ASSERT_TRUE(MergeOpenInterval(s, 2, 7, 3));
  ASSERT_TRUE(MergeOpenInterval(s, 10, 10, 2));  // empty: nothing
  ASSERT_TRUE(MergeOpenInterval(s, 0, 2, 2));
  CompiledValves c;
  c.schedule = s;
  EXPECT_EQ(Events(c), (EventList{{0, 2}, {2, 4}, {5, 5}, {7, 1}, {10, 0}}));
  EXPECT_EQ(ScheduleEventCount(s), 5);
}

}  // namespace
}  // namespace marvane
