// A measurement run through its commands and ticks, on a recording device, a fake clock
// and reading loops the test completes.

#include "measure/run_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "part_rig.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class RunTest : public ::testing::Test {
 protected:
  RunTest() : win(rig.win), ws(rig.ws), device(rig.device), loops(rig.loops) {
    rig.run.SetUp();
    ws.graph.SetClientSize(900, 600);
  }
  void Command(int id) { rig.ops.Command(id); }
  // One tick: the timer fires, and its readings come back as one reading of volts.
  void Tick(double volts = 0.0) {
    rig.run.OnTimer(rig.win.DueTick(rig.clock));
    ASSERT_EQ(loops.loops.size(), 1u);
    loops.Deliver(volts, 1);
  }
  // Seconds pass on the clock.
  void Wait(double seconds) { rig.clock.SleepFor(seconds * 1000.0); }
  std::vector<std::string> CallsLike(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : device.log->Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  test::PartRig rig;
  test::FakeWindow& win;
  Workspace& ws;
  test::RecordingDevice& device;
  test::FakeReadingLoops& loops;
};

TEST_F(RunTest, RunClaimsConfiguresAndStartsTheTimer) {
  ws.series.Append(DataPoint::Make(1, 1));
  Command(CM_RUN);
  EXPECT_EQ(ws.runState, RunState::Measuring);
  EXPECT_EQ(win.texts[ST_STATUS], "Measuring");
  EXPECT_EQ(win.timerMs, 1000);  // the default period, 1 s
  EXPECT_TRUE(ws.series.empty());
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(device.owner, "Marvane");
  const std::vector<std::string> calls = device.log->Calls();
  const std::vector<std::string> head(calls.begin(), calls.begin() + 4);
  EXPECT_EQ(head,
            (std::vector<std::string>{"DevQuery(24,5)", "DevQuery(20,5)", "DevGetInfo(2,0)", "DevSetInfo(2,Marvane)"}));
  EXPECT_EQ(CallsLike("DevSetParameter"),
            (std::vector<std::string>{"DevSetParameter(40,20)", "DevSetParameter(45,0.45)"}));  // 1.5 * 300 mV
  EXPECT_EQ(CallsLike("DevWriteValue(25"), std::vector<std::string>{"DevWriteValue(25,1)"});    // entry 1: valve 1
  EXPECT_EQ(ws.method().description[0].str().size(), 10u);                                      // the run's date
  EXPECT_EQ(rig.ops.discardQuestions, 1);
}

TEST_F(RunTest, NotReadyAndInUseLeaveTheStateAlone) {
  device.queryAnswers[PotentialMeterModule] = 10.999;
  Command(CM_RUN);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, "System not ready");
  device.queryAnswers.clear();
  device.owner = "Other";
  Command(CM_RUN);
  EXPECT_EQ(win.boxes.back().text, "System is used by other program");
  EXPECT_EQ(ws.runState, RunState::Idle);
  EXPECT_EQ(win.timerMs, -1);
  // Stop in Idle leaves another program's claim, and clears a stale one of this program.
  Command(CM_STOP);
  EXPECT_EQ(device.owner, "Other");
  device.owner = "Marvane";
  Command(CM_STOP);
  EXPECT_EQ(device.owner, "");
}

TEST_F(RunTest, ARefusedDiscardStopsAndKeepsTheData) {
  ws.series.Append(DataPoint::Make(1, 1));
  rig.ops.canDiscard = false;
  Command(CM_RUN);
  EXPECT_EQ(ws.runState, RunState::Idle);
  EXPECT_EQ(ws.series.size(), 1u);
  EXPECT_EQ(rig.ops.commands, (std::vector<int>{CM_RUN, CM_STOP}));
  EXPECT_EQ(CallsLike("DevWriteValue(25"), std::vector<std::string>{"DevWriteValue(25,1)"});  // the stop state: valve 1
}

TEST_F(RunTest, TicksRecordPointsWithTheDampingFilter) {
  ws.method().damping.set(50);
  Rebuild(ws);
  device.reading = [](int) { return 0.0; };  // the run's first reading: 0 V
  Command(CM_RUN);
  for (double want : {0.5, 0.75, 0.875}) {
    Wait(1);
    Tick(1.0);
    EXPECT_DOUBLE_EQ(ws.series.points().back().v(), want);
  }
  EXPECT_EQ(ws.series.size(), 3u);
  EXPECT_DOUBLE_EQ(ws.series.points()[1].t(), 2.0);
  EXPECT_EQ(win.texts[ST_COUNT], "3");
  EXPECT_EQ(win.texts[ST_TIME], "3.0 s");
  EXPECT_EQ(win.texts[ST_POTENTIAL], "875.0 mV");  // in the unit of the -100 .. 300 mV axis
}

TEST_F(RunTest, TheDefaultProgramSwitchesTheValvesAndPausesAfterThreeCycles) {
  Command(CM_RUN);
  for (int second = 1; second <= 91 && ws.runState == RunState::Measuring; ++second) {
    Wait(1);
    Tick();
  }
  EXPECT_EQ(ws.runState, RunState::Paused);
  EXPECT_EQ(ws.series.size(), 90u);  // paused at the tick where the fourth cycle of 30 s would begin
  // Valve 1 at the start, valve 2 at 5 s, valve 1 at 10 s; three cycles, then the pause state.
  const std::vector<std::string> cycle = {"DevWriteValue(25,1)", "DevWriteValue(25,2)", "DevWriteValue(25,1)"};
  std::vector<std::string> want;
  for (int c = 0; c < 3; ++c) want.insert(want.end(), cycle.begin(), cycle.end());
  want.push_back("DevWriteValue(25,1)");  // the fourth cycle's entry 1, in force at its first tick,
  want.push_back("DevWriteValue(25,1)");  // then entry 100, the default program's pause state
  std::vector<std::string> got = CallsLike("DevWriteValue(25");
  EXPECT_EQ(got, want);
  EXPECT_EQ(win.texts[ST_STATUS], "   Pause");
  EXPECT_TRUE(win.checkBoxes[801]);
  EXPECT_FALSE(win.checkBoxes[802]);
}

TEST_F(RunTest, ResumeContinuesTheTimeAfterAPause) {
  Command(CM_RUN);
  Wait(1);
  Tick();
  Command(CM_PAUSE);
  Wait(30);
  Command(CM_RUN);
  Wait(1);
  Tick();
  EXPECT_DOUBLE_EQ(ws.series.points().back().t(), 2.0);
  EXPECT_EQ(CallsLike("DevSetInfo(2,Marvane)").size(), 1u);  // a resume claims nothing
}

TEST_F(RunTest, PauseFromIdleHoldsTheSystemAndRunThenClaimsNoMore) {
  Command(CM_PAUSE);
  EXPECT_EQ(ws.runState, RunState::PausedBeforeStart);
  EXPECT_EQ(device.owner, "Marvane");
  Command(CM_RUN);
  EXPECT_EQ(ws.runState, RunState::Measuring);
  EXPECT_EQ(CallsLike("DevSetInfo(2,Marvane)").size(), 1u);
  Command(CM_STOP);
  EXPECT_EQ(device.owner, "");
  EXPECT_EQ(win.timerMs, -1);
}

TEST_F(RunTest, ATickInFlightHoldsTheNextTimerEventAndStopDropsItsResult) {
  Command(CM_RUN);
  Wait(1);
  rig.run.OnTimer(rig.win.DueTick(rig.clock));
  rig.run.OnTimer(rig.win.DueTick(rig.clock));  // comes while the readings run: held
  rig.run.OnTimer(rig.win.DueTick(rig.clock));  // coalesced with the held one
  ASSERT_EQ(loops.loops.size(), 1u);
  loops.Deliver(0.2, 1);
  EXPECT_EQ(ws.series.size(), 1u);
  ASSERT_EQ(loops.loops.size(), 1u);  // the held event's tick began at once
  Command(CM_STOP);
  EXPECT_TRUE(loops.loops.front().cancelled);
  loops.Deliver(0.3, 1);
  EXPECT_EQ(ws.series.size(), 1u);  // after Stop nothing is recorded
  EXPECT_TRUE(loops.loops.empty());
  EXPECT_EQ(win.texts[ST_POTENTIAL], "");

  // Pause the same way, with a loop that had finished just before its Cancel came: the
  // readout Pause cleared stays clear, and the paused run records nothing.
  Command(CM_RUN);
  Wait(1);
  rig.run.OnTimer(rig.win.DueTick(rig.clock));
  ASSERT_EQ(loops.loops.size(), 1u);
  Command(CM_PAUSE);
  loops.DeliverFinishedBeforeCancel(0.4, 1);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(win.texts[ST_POTENTIAL], "");
}

// A tick's readings count from its deadline on the grid: one that reaches the run late, or
// waits held behind another, reads that much shorter; one a timer gave early counts from
// when it came. At 1 s the window is 800 ms.
TEST_F(RunTest, ATicksReadingsCountFromItsDeadline) {
  Command(CM_RUN);
  const double origin = win.timerOriginMs;
  struct Case {
    std::int64_t index;
    double takenMs;  // after the origin
    double fromMs;   // where its window counts from, after the origin
  };
  const Case cases[] = {
      {1, 1000.0, 1000.0},  // on time
      {2, 2600.0, 2000.0},  // 0.6 s late
      {3, 2950.0, 2950.0},  // 50 ms early
      {4, 4999.0, 4000.0},  // past its whole window: one reading still
  };
  for (const Case& c : cases) {
    rig.run.OnTimer(TimerTick{c.index, origin + c.takenMs});
    ASSERT_EQ(loops.loops.size(), 1u);
    EXPECT_EQ(loops.loops.front().fromMs, origin + c.fromMs) << "tick " << c.index;
    EXPECT_EQ(loops.loops.front().samplingWindowMs, 800);
    loops.Deliver(0.0, 1);
  }
  // A held tick counts from its own deadline too, not from when it begins.
  rig.run.OnTimer(TimerTick{5, origin + 5000.0});
  rig.run.OnTimer(TimerTick{6, origin + 6000.0});
  loops.Deliver(0.0, 1);
  ASSERT_EQ(loops.loops.size(), 1u);
  EXPECT_EQ(loops.loops.front().fromMs, origin + 6000.0);
  EXPECT_EQ(ws.series.size(), 5u);
  loops.Deliver(0.0, 1);

  // A tick held when the period changes belongs to the old grid: it is dropped, and the
  // new grid's first tick counts from its own deadline.
  rig.run.OnTimer(TimerTick{7, origin + 7000.0});
  rig.run.OnTimer(TimerTick{8, origin + 8000.0});
  rig.clock.SleepFor(origin + 8100.0 - rig.clock.NowMs());
  ws.method().period = Real48::Saturating(0.5);
  rig.run.PeriodChanged();
  const double newOrigin = win.timerOriginMs;
  EXPECT_EQ(newOrigin, origin + 8100.0);
  loops.Deliver(0.0, 1);
  EXPECT_TRUE(loops.loops.empty());
  rig.run.OnTimer(TimerTick{1, newOrigin + 500.0});
  ASSERT_EQ(loops.loops.size(), 1u);
  EXPECT_EQ(loops.loops.front().fromMs, newOrigin + 500.0);
  EXPECT_EQ(loops.loops.front().samplingWindowMs, 400);
}

// The first run's loop comes back late, after Stop and a new Run: cut short by the Cancel,
// or finished just before it, so that only its run id tells it from the new run's.
TEST_F(RunTest, AResultOfAnEarlierRunNeverLandsInANewOne) {
  for (const bool finishedBeforeCancel : {false, true}) {
    SCOPED_TRACE(finishedBeforeCancel ? "finished before the Cancel" : "cut short by the Cancel");
    Command(CM_RUN);
    Wait(1);
    rig.run.OnTimer(rig.win.DueTick(rig.clock));
    ASSERT_EQ(loops.loops.size(), 1u);
    Command(CM_STOP);
    EXPECT_TRUE(loops.loops.front().cancelled);
    Command(CM_RUN);
    if (finishedBeforeCancel)
      loops.DeliverFinishedBeforeCancel(0.5, 1);
    else
      loops.Deliver(0.5, 1);
    EXPECT_TRUE(ws.series.empty());
    EXPECT_EQ(win.texts[ST_COUNT], "");
    Wait(1);
    Tick(0.1);
    EXPECT_EQ(ws.series.size(), 1u);
    Command(CM_STOP);
  }
}

// The run stops by itself at the tick that records point 16300, that point recorded; the
// data stay, unsaved, and a timer event still queued records nothing.
TEST_F(RunTest, TheRunStopsItselfAtPoint16300) {
  ws.settings.display.stopIfMaxTime = 0;
  ws.settings.display.usingValves = 0;
  Command(CM_RUN);
  std::size_t ticks = 0;
  while (ws.runState == RunState::Measuring && ticks < 16400) {
    EXPECT_EQ(ws.series.size(), ticks);
    Wait(1);
    Tick(0.25);
    ++ticks;
  }
  EXPECT_EQ(ticks, 16300u);
  EXPECT_EQ(ws.runState, RunState::Idle);
  EXPECT_EQ(ws.series.size(), 16300u);
  EXPECT_DOUBLE_EQ(ws.series[16299].t(), 16300.0);
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_EQ(win.timerMs, -1);
  EXPECT_EQ(device.owner, "");
  EXPECT_EQ(win.texts[ST_STATUS], "");
  EXPECT_EQ(win.texts[ST_COUNT], "16300");  // the point count stays after Stop
  Tick(0.25);
  EXPECT_EQ(ws.series.size(), 16300u);
}

TEST_F(RunTest, TheRunStopsAtTheTimeAxisMaximum) {
  ws.method().timeMaxText.set("3 s");
  Rebuild(ws);
  Command(CM_RUN);
  for (int i = 0; i < 5 && ws.runState == RunState::Measuring; ++i) {
    Wait(1);
    Tick();
  }
  EXPECT_EQ(ws.runState, RunState::Idle);
  EXPECT_EQ(ws.series.size(), 3u);  // the tick at 3 s is recorded
}

TEST_F(RunTest, APointAfterASaveInTheMiddleOfARunIsUnsavedAgain) {
  Command(CM_RUN);
  Wait(1);
  Tick();
  ws.document.dataModified = false;  // what a Save does
  Wait(1);
  Tick();
  EXPECT_TRUE(ws.document.dataModified);
}

TEST_F(RunTest, WithoutValvesTheRunNeverPausesNorWritesTheOutputs) {
  ws.settings.display.usingValves = 0;
  Command(CM_RUN);
  for (int i = 0; i < 65; ++i) {
    Wait(1);
    Tick();
  }
  EXPECT_EQ(ws.runState, RunState::Measuring);
  EXPECT_TRUE(CallsLike("DevWriteValue(25").empty());
  // The boxes still switch by hand.
  Command(802);
  EXPECT_EQ(CallsLike("DevWriteValue(25"), std::vector<std::string>{"DevWriteValue(25,2)"});
}

// A broken meter's readings that are not numbers are left out of a point's mean; a tick
// with none usable records no point; the operator is told once, after the tick.
TEST_F(RunTest, ReadingsThatAreNotNumbersAreLeftOutAndToldOnce) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  std::function<double(int)> script = [&](int) { return nan; };
  device.reading = [&](int n) { return script(n); };
  device.clock = &rig.clock;
  device.conversionMs = 100;  // nine readings a tick at 1 s
  int boxesInTheTick = -1;
  Command(CM_RUN);  // its first reading is not a number either
  const auto tick = [&] {
    Wait(1);
    rig.run.OnTimer(win.DueTick(rig.clock));
    boxesInTheTick = int(win.boxes.size());
    loops.Read(device, rig.clock);
  };
  tick();
  EXPECT_TRUE(ws.series.empty()) << "no usable reading, no point";
  EXPECT_EQ(boxesInTheTick, 0);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text,
            "The measuring system gave a reading that is not a number. Such readings are left out of the points, and "
            "a tick without a usable reading records no point.");
  script = [&](int n) { return n % 2 ? 2.0 : nan; };
  tick();
  ASSERT_EQ(ws.series.size(), 1u);
  EXPECT_DOUBLE_EQ(ws.series.points()[0].v(), 2.0);  // the usable readings' mean starts the filter
  script = [&](int n) { return n % 3 ? -inf : 1.0; };
  tick();
  ASSERT_EQ(ws.series.size(), 2u);
  for (const DataPoint& p : ws.series.points()) EXPECT_TRUE(std::isfinite(p.v()));
  EXPECT_EQ(win.boxes.size(), 1u) << "told once a run";
}

// Stop asks the driver nothing that needs an answer: the valves' stop state and the
// release are queued for the device thread (whose own writes never wait), and the run
// ends at once with its points.
TEST_F(RunTest, StopEndsTheRunAtOnceAndLeavesItsWritesToTheDeviceThread) {
  Command(CM_RUN);
  Tick(0.5);
  Wait(1);
  rig.run.OnTimer(win.DueTick(rig.clock));  // a reading loop in flight
  loops.holdPosts = true;
  const std::size_t before = device.log->Calls().size();
  Command(CM_STOP);
  EXPECT_EQ(ws.runState, RunState::Idle);
  EXPECT_EQ(ws.series.size(), 1u);
  const std::vector<std::string> all = device.log->Calls();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()),
            std::vector<std::string>{"DevWriteValue(25,1)"});  // the stop state, posted by the thread
  EXPECT_EQ(device.owner, "Marvane");                          // not yet released
  ASSERT_EQ(loops.posted.size(), 1u);
  loops.RunPosted();  // the device thread's turn
  EXPECT_EQ(device.owner, "");
  EXPECT_TRUE(loops.loops.front().cancelled);
}

// A driver that has not come back from a call for five seconds is told once; once it
// answered again, a later silence is told again.
TEST_F(RunTest, ADriverThatDoesNotAnswerIsToldOnce) {
  const std::string text = "The measuring system does not answer: ";
  for (double busy : {0.0, 4999.0, 6000.0, 9000.0, 0.0, 7000.0}) {
    loops.busyMs = busy;
    rig.run.CheckDevice();
  }
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[0].text.rfind(text, 0), 0u) << win.boxes[0].text;
  EXPECT_NE(win.boxes[0].text.find("for 6 s"), std::string::npos) << win.boxes[0].text;
  EXPECT_NE(win.boxes[1].text.find("for 7 s"), std::string::npos);
}

// A valve controller that does not take the valves' states is asked at the run's start and
// during it, told in a box once and in text 907 while it lasts, and kept for the sequence;
// the run's points go on. Once it answers again the words go, and a later fault is told anew.
TEST_F(RunTest, AValveControllerThatFailsIsToldOnceAndShownWhileItLasts) {
  const std::string fault = "The valve board does not answer: Connection refused; Modbus tcp:10.0.0.7:502";
  device.queryAnswers[ValveControllerModule] = 0.0;
  device.moduleTexts[ValveControllerModule] = "Connection refused; Modbus tcp:10.0.0.7:502";
  Command(CM_RUN);
  EXPECT_EQ(ws.runState, RunState::Measuring);  // the operator decides: a run may go on
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, fault);
  EXPECT_EQ(win.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(ws.valveFault, fault);
  EXPECT_EQ(win.texts[ST_RUN], fault);
  for (int i = 0; i < 3; ++i) {
    Wait(1);
    Tick(0.1);
  }
  EXPECT_EQ(ws.series.size(), 3u) << "no point lost";
  EXPECT_EQ(win.boxes.size(), 1u) << "told once";
  EXPECT_EQ(win.texts[ST_RUN], fault) << "in the status row while it lasts";
  Command(CM_PAUSE);
  EXPECT_EQ(win.texts[ST_RUN], fault);

  device.queryAnswers[ValveControllerModule] = kReadyAnswer;
  Command(CM_RUN);  // the resume asks again
  EXPECT_EQ(ws.valveFault, "");
  EXPECT_EQ(win.texts[ST_RUN], "");
  Wait(1);
  Tick(0.1);
  EXPECT_EQ(win.texts[ST_RUN].rfind("Cycle 1 of 3", 0), 0u) << win.texts[ST_RUN];

  device.queryAnswers[ValveControllerModule] = 0.0;
  Wait(1);
  Tick(0.1);  // the tick's question
  ASSERT_EQ(win.boxes.size(), 2u) << "a new fault is told again";
  EXPECT_EQ(ws.valveFault, fault);
  Command(CM_STOP);
  EXPECT_EQ(win.texts[ST_RUN], fault) << "Stop leaves the fault shown";
  // The window's check once a second asks while a fault is known, and lets it go.
  device.queryAnswers[ValveControllerModule] = kReadyAnswer;
  Wait(1);
  rig.run.CheckDevice();
  EXPECT_EQ(ws.valveFault, "");
  EXPECT_EQ(win.texts[ST_RUN], "");
  EXPECT_EQ(win.boxes.size(), 2u);
}

// A measuring run asks the valve controller at most every kValveWatchMs, whatever the
// period; without the valves in use it never asks.
TEST_F(RunTest, TheValvesAreWatchedAtMostEveryHalfSecondAndOnlyWhenInUse) {
  for (const bool inUse : {true, false}) {
    SCOPED_TRACE(inUse);
    test::PartRig r;
    r.ws.method().period = Real48::Saturating(0.1);
    r.ws.settings.display.usingValves = inUse ? 1 : 0;
    Rebuild(r.ws);
    r.ws.graph.SetClientSize(900, 600);
    r.run.SetUp();
    r.ops.Command(CM_RUN);
    for (int i = 0; i < 30; ++i) {  // 3 s of ticks
      r.clock.SleepFor(100);
      r.run.OnTimer(r.win.DueTick(r.clock));
      r.loops.Deliver(0.0, 1);
    }
    int asked = 0;
    for (const std::string& call : r.device.log->Calls()) asked += call == "DevQuery(25,5)";
    // The run's start, then at 0.5, 1, ... 3 s.
    EXPECT_EQ(asked, inUse ? 7 : 0);
    EXPECT_EQ(r.ws.series.size(), 30u);
  }
}

// An answer that comes after a later question was asked (a run started anew meanwhile) is
// not the valves' state any more: it is dropped.
TEST_F(RunTest, AnAnswerOvertakenByALaterQuestionIsDropped) {
  loops.holdAnswers = true;
  Command(CM_RUN);
  Command(CM_STOP);
  Command(CM_RUN);
  // Each run asked the valves and the meter's rate.
  ASSERT_EQ(loops.asked.size(), 4u);
  loops.asked[0].answer("The valve board does not answer: an earlier run's");
  EXPECT_EQ(ws.valveFault, "");
  EXPECT_TRUE(win.boxes.empty());
  loops.asked[2].answer("The valve board does not answer: this run's");
  EXPECT_EQ(ws.valveFault, "The valve board does not answer: this run's");
  ASSERT_EQ(win.boxes.size(), 1u);
}

// A meter slower than the period is told at the run's start, once for a meter and a
// period (a sequence's rows do not tell it again), and again after it was well; a period
// changed during the run is held against the meter too.
TEST_F(RunTest, AMeterSlowerThanThePeriodIsToldAtTheRunsStart) {
  const std::string slow =
      "The potential meter gives a new reading only every 1 s, but the method's period is 0.1 s: each point waits "
      "for the meter, so points come late and some are lost. Set the meter to a faster rate, or the method to a "
      "period of 1 s or more.";
  ws.method().period = Real48::Saturating(0.1);
  Rebuild(ws);
  device.readingRate = 1;
  const auto run = [&] {
    Command(CM_RUN);
    EXPECT_EQ(ws.runState, RunState::Measuring);
    Command(CM_STOP);
  };
  run();
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, slow);
  run();
  EXPECT_EQ(win.boxes.size(), 1u) << "the same meter and period: told already";
  device.readingRate = 10;
  run();
  device.readingRate = 0;  // a driver that does not know its meter's rate
  run();
  EXPECT_EQ(win.boxes.size(), 1u);
  device.readingRate = 1;
  run();
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].text, slow);

  device.readingRate = 4;
  ws.method().period = Real48::Saturating(1.0);
  Rebuild(ws);
  Command(CM_RUN);
  EXPECT_EQ(win.boxes.size(), 2u);
  ws.method().period = Real48::Saturating(0.2);
  rig.run.PeriodChanged();
  ASSERT_EQ(win.boxes.size(), 3u);
  EXPECT_NE(win.boxes[2].text.find("only every 0.25 s, but the method's period is 0.2 s"), std::string::npos)
      << win.boxes[2].text;
}

// During a run text 907 shows the cycle and the time left to the pause (or to the time
// axis maximum, whichever comes first); Pause and Stop clear it, and the point count stays
// after Stop.
TEST_F(RunTest, TheStatusRowShowsTheCycleAndTheTimeLeft) {
  struct Case {
    bool valves;
    bool stopAtMax;
    const char* timeMax;
    int ticks;
    const char* want;
  };
  // The default program: three cycles of 30 s.
  for (const Case c : {Case{true, true, "100 s", 1, "Cycle 1 of 3, 1:29 left"},
                       Case{true, true, "100 s", 31, "Cycle 2 of 3, 59 s left"},
                       Case{true, true, "50 s", 31, "Cycle 2 of 3, 19 s left"},
                       Case{true, false, "10 min", 89, "Cycle 3 of 3, 1 s left"},
                       Case{true, false, "10 min", 90, ""},  // paused after its cycles
                       Case{false, true, "10 min", 5, "9:55 left"}, Case{false, false, "10 min", 5, ""}}) {
    SCOPED_TRACE(c.want);
    test::PartRig r;
    r.ws.settings.display.usingValves = c.valves ? 1 : 0;
    r.ws.settings.display.stopIfMaxTime = c.stopAtMax ? 1 : 0;
    r.ws.method().timeMaxText.set(c.timeMax);
    Rebuild(r.ws);
    r.ws.graph.SetClientSize(900, 600);
    r.run.SetUp();
    r.ops.Command(CM_RUN);
    for (int i = 0; i < c.ticks; ++i) {
      r.clock.SleepFor(1000);
      r.run.OnTimer(r.win.DueTick(r.clock));
      r.loops.Deliver(0.0, 1);
    }
    EXPECT_EQ(r.win.texts[ST_RUN], c.want);
    r.ops.Command(CM_STOP);
    EXPECT_EQ(r.win.texts[ST_RUN], "");
    EXPECT_EQ(r.win.texts[ST_COUNT], std::to_string(c.ticks));
  }
}

TEST_F(RunTest, ThePotentialRangeFollowsTheAxisWhileTheSystemIsHeld) {
  rig.run.PotentialRangeChanged();
  EXPECT_TRUE(CallsLike("DevSetParameter(45").empty());
  Command(CM_PAUSE);
  ws.method().potentialMinText.set("-1");
  ws.method().potentialMaxText.set("2 V");
  Rebuild(ws);
  rig.run.PotentialRangeChanged();
  EXPECT_EQ(CallsLike("DevSetParameter(45").back(), "DevSetParameter(45,3)");
}

}  // namespace
}  // namespace marvane
