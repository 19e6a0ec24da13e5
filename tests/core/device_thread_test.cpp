#include "device/device_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "device/reading_loop.h"
#include "fake_clock.h"
#include "recording_device.h"

namespace marvane {
namespace {

using test::CallLog;
using test::FakeClock;
using test::RecordingDevice;
using Calls = std::vector<std::string>;

const std::string kStart = "DevWriteValue(20,0)";
const std::string kRead = "DevReadValue(20)";

// Calls of n readings, one start and one read each.
Calls Readings(int n) {
  Calls calls;
  for (int i = 0; i < n; ++i) {
    calls.push_back(kStart);
    calls.push_back(kRead);
  }
  return calls;
}

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A point on the device thread where it stops until the test lets it go on.
class Gate {
 public:
  void Arrive() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitArrived() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

// Collects the results of reading loops.
class Results {
 public:
  ReadingDone Callback() {
    return [this](const ReadingResult& r) {
      std::lock_guard lock(mutex_);
      results_.push_back(r);
      changed_.notify_all();
    };
  }
  std::vector<ReadingResult> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return results_.size() >= n; });
    return results_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReadingResult> results_;
};

// A recording device whose readings take conversionMs on the fake clock and read 1, 2, 3 ...
struct Fixture {
  explicit Fixture(double conversionMs = 1.0) {
    auto recording = std::make_unique<RecordingDevice>();
    device = recording.get();
    log = recording->log;
    recording->clock = &clock;
    recording->conversionMs = conversionMs;
    recording->reading = [](int n) { return static_cast<double>(n); };
    owned = std::move(recording);
  }
  FakeClock clock;
  RecordingDevice* device;  // valid until the device thread destroys it
  std::shared_ptr<CallLog> log;
  std::unique_ptr<DeviceLibrary> owned;
};

// A device thread over the recording device that stops at reading number stopAt until the
// test opens its gate.
struct Stopped : Fixture {
  explicit Stopped(int stopAt, bool logReadings = true) {
    device->logReadings = logReadings;
    device->onRead = [this, stopAt](int n) {
      if (n == stopAt) gate.Arrive();
    };
    thread = std::make_unique<DeviceThread>(std::move(owned), clock);
  }
  Gate gate;
  Results results;
  std::unique_ptr<DeviceThread> thread;
};

TEST(SamplingWindow, IsEightyPercentOfThePeriodInWholeMilliseconds) {
  EXPECT_EQ(SamplingWindowMs(1.0), 800);
  EXPECT_EQ(SamplingWindowMs(0.055), 44);
  EXPECT_EQ(SamplingWindowMs(1.23), 984);
  EXPECT_EQ(SamplingWindowMs(100.0), 80000);
  EXPECT_EQ(SamplingWindowMs(0.0009), 1);  // 0.72 ms
}

TEST(ReadingLoop, ReadsUntilMoreThanTheWindowHasPassed) {
  // Reading n ends at n × conversion; the loop stops at the first end beyond the window.
  struct Case {
    double conversionMs;
    std::int32_t windowMs;
    std::int64_t count;
    double sum;  // readings are 1, 2, 3, ...: count × (count + 1) / 2
  };
  const Case cases[] = {
      {1.0, 800, 801, 321201.0},  // ends at 801 ms
      {3.0, 10, 4, 10.0},         // 3, 6, 9, 12
      {5.0, 10, 3, 6.0},          // 10 is not beyond 10
      {0.5, 2, 5, 15.0},          // 0.5 ... 2.5
      {1.0, 0, 1, 1.0},           // always one reading
      {20.0, 10, 1, 1.0},        {1.0, -5, 1, 1.0},
  };
  for (const Case& c : cases) {
    Fixture f(c.conversionMs);
    const ReadingSum r = ReadPotential(*f.owned, f.clock, c.windowMs);
    EXPECT_EQ(r.count, c.count) << c.conversionMs << " ms, window " << c.windowMs;
    EXPECT_DOUBLE_EQ(r.sum, c.sum);
    EXPECT_EQ(f.log->Calls(), Readings(static_cast<int>(c.count)));
  }
}

TEST(ReadingLoop, CountsTheWindowFromTheTimeItIsGiven) {
  // The clock stands at 1000 ms as the loop begins; readings take 1 ms and read 1, 2, 3 ...
  struct Case {
    double fromMs;
    std::int64_t count;
  };
  const Case cases[] = {
      {1000.0, 81},  // from the loop's start: as ReadPotential
      {940.0, 21},   // begun 60 ms late: over at 1021 ms, past 940 + 80
      {920.0, 1},    // begun at the window's end: one reading
      {500.0, 1},    // long after it: one reading still
      {1010.0, 91},  // a time ahead counts from there
  };
  for (const Case& c : cases) {
    Fixture f;
    const ReadingSum r = ReadPotentialFrom(*f.owned, f.clock, c.fromMs, 80);
    EXPECT_EQ(r.count, c.count) << "from " << c.fromMs;
    EXPECT_DOUBLE_EQ(r.sum, double(c.count * (c.count + 1) / 2));
  }
}

TEST(ReadingLoop, BetweenIsCalledBetweenTwoReadingsAndCanEndTheLoop) {
  Fixture f;
  int between = 0;
  EXPECT_EQ(ReadPotential(*f.owned, f.clock, 10, [&] { return ++between, true; }).count, 11);
  EXPECT_EQ(between, 10);  // not after the last reading

  Fixture g;
  between = 0;
  const ReadingSum r = ReadPotential(*g.owned, g.clock, 800, [&] { return ++between < 3; });
  EXPECT_EQ(r.count, 3);
  EXPECT_DOUBLE_EQ(r.sum, 6.0);
}

TEST(DeviceThread, CallsReachTheLibraryInOrderWithTheirAnswers) {
  Fixture f;
  f.device->queryAnswers = {{TimerModule, kReadyAnswer}, {PotentialMeterModule, 3.0}};
  f.device->moduleTexts = {{ValveControllerModule, "Valves"}};
  f.device->reading = [](int) { return 0.25; };
  DeviceThread thread(std::move(f.owned), f.clock);

  EXPECT_EQ(thread.DevQuery(24, 5.0), 11.0);
  EXPECT_EQ(thread.DevQuery(20, 5.0), 3.0);
  EXPECT_EQ(thread.DevGetInfo(2, 0.0), "");
  thread.DevSetInfo(2, "Marvane");
  EXPECT_EQ(thread.DevGetInfo(2, 0.0), "Marvane");
  EXPECT_EQ(thread.DevGetInfo(1, 25.0), "Valves");
  thread.DevSetParameter(45, 1.5);
  thread.PostWriteValue(25, 3);
  thread.DevReload();
  thread.DevWriteValue(20, 0);
  EXPECT_EQ(thread.DevReadValue(20), 0.25);

  EXPECT_EQ(f.log->Calls(), (Calls{"DevQuery(24,5)", "DevQuery(20,5)", "DevGetInfo(2,0)", "DevSetInfo(2,Marvane)",
                                   "DevGetInfo(2,0)", "DevGetInfo(1,25)", "DevSetParameter(45,1.5)",
                                   "DevWriteValue(25,3)", "DevReload()", kStart, kRead}));
  // Every call was made on the one device thread.
  const auto threads = f.log->Threads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(DeviceThread, AReadingLoopReportsItsSumAndCountWithItsRun) {
  Fixture f;
  DeviceThread thread(std::move(f.owned), f.clock);
  Results results;
  thread.StartReadingLoop(42, 800, results.Callback());
  thread.StartReadingLoop(43, 3, results.Callback());  // readings 802 ... 805
  const auto r = results.WaitFor(2);
  EXPECT_EQ(r[0].runId, 42u);
  EXPECT_EQ(r[0].count, 801);
  EXPECT_DOUBLE_EQ(r[0].sum, 321201.0);
  EXPECT_FALSE(r[0].cancelled);
  EXPECT_EQ(r[1].runId, 43u);
  EXPECT_EQ(r[1].count, 4);
  EXPECT_DOUBLE_EQ(r[1].sum, 802.0 + 803.0 + 804.0 + 805.0);
  EXPECT_FALSE(r[1].cancelled);
}

// A loop held up behind a call reads to its window's end counted from the time it was
// given, where one counted from its own start reads its whole window from there.
TEST(DeviceThread, ALoopThatBeginsLateEndsByTheTimeItWasGivenAndTheWindow) {
  Fixture f;
  DeviceThread thread(std::move(f.owned), f.clock);
  Gate gate;
  Results results;
  thread.Post([&gate](DeviceLibrary&) { gate.Arrive(); });
  gate.WaitArrived();
  const double due = f.clock.NowMs();
  thread.StartReadingLoop(1, due, 80, results.Callback());
  thread.StartReadingLoop(2, 80, results.Callback());
  f.clock.SleepFor(50);  // both wait 50 ms behind the call
  gate.Open();
  const auto r = results.WaitFor(2);
  EXPECT_EQ(r[0].count, 31);  // over at due + 81 ms
  EXPECT_EQ(r[1].count, 81);  // from its own start, due + 81 ms
  EXPECT_DOUBLE_EQ(f.clock.NowMs(), due + 50.0 + 31.0 + 81.0);
}

TEST(DeviceThread, RequestsMadeDuringALoopAreServedBetweenTwoReadingsInOrder) {
  Stopped f(3);
  double answer = 0.0;
  f.thread->StartReadingLoop(1, 5, f.results.Callback());  // six readings
  f.gate.WaitArrived();
  f.thread->PostWriteValue(25, 2);
  f.thread->Post([&](DeviceLibrary& d) { answer = d.DevQuery(24, 5.0); });
  f.gate.Open();
  EXPECT_EQ(f.results.WaitFor(1)[0].count, 6);
  EXPECT_EQ(answer, 11.0);
  EXPECT_EQ(f.log->Calls(), Join({Readings(3), {"DevWriteValue(25,2)", "DevQuery(24,5)"}, Readings(3)}));
}

TEST(DeviceThread, AWaitingCallIsAnsweredWhileALoopRuns) {
  // This loop would run for about 25 days of clock time: the call returns only because
  // the loop serves it between two readings.
  Stopped f(3, false);
  f.thread->StartReadingLoop(5, INT32_MAX, f.results.Callback());
  f.gate.Open();  // does not stop at reading 3; only tells when it got there
  f.gate.WaitArrived();
  EXPECT_EQ(f.thread->DevGetInfo(1, 20.0), "");
  EXPECT_EQ(f.thread->DevQuery(20, 5.0), 11.0);
  f.thread->Cancel(5);
  const ReadingResult r = f.results.WaitFor(1)[0];
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.runId, 5u);
  EXPECT_GE(r.count, 3);
  EXPECT_EQ(f.log->Calls(), (Calls{"DevGetInfo(1,20)", "DevQuery(20,5)"}));
}

TEST(DeviceThread, CancelEndsTheLoopOfItsRunAfterTheCurrentReading) {
  Stopped f(5);
  f.thread->StartReadingLoop(7, 800, f.results.Callback());
  f.gate.WaitArrived();
  f.thread->Cancel(8);  // another run: no effect
  f.thread->Cancel(7);
  f.gate.Open();
  const ReadingResult r = f.results.WaitFor(1)[0];
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.count, 5);
  EXPECT_DOUBLE_EQ(r.sum, 15.0);
  EXPECT_EQ(f.log->Calls(), Readings(5));

  // A loop of the same run started after the cancel reads as usual.
  f.thread->StartReadingLoop(7, 2, f.results.Callback());
  const ReadingResult next = f.results.WaitFor(2)[1];
  EXPECT_FALSE(next.cancelled);
  EXPECT_EQ(next.count, 3);
}

TEST(DeviceThread, CancelDropsQueuedLoopsOfItsRunBeforeTheyRead) {
  Stopped f(1);
  f.thread->StartReadingLoop(1, 0, f.results.Callback());
  f.gate.WaitArrived();
  f.thread->StartReadingLoop(2, 0, f.results.Callback());
  f.thread->StartReadingLoop(1, 0, f.results.Callback());
  f.thread->Cancel(2);
  f.gate.Open();
  const auto r = f.results.WaitFor(3);
  EXPECT_EQ(r[0].runId, 1u);
  EXPECT_FALSE(r[0].cancelled);
  EXPECT_EQ(r[0].count, 1);
  EXPECT_EQ(r[1].runId, 2u);
  EXPECT_TRUE(r[1].cancelled);
  EXPECT_EQ(r[1].count, 0);
  EXPECT_EQ(r[2].runId, 1u);
  EXPECT_FALSE(r[2].cancelled);
  EXPECT_EQ(r[2].count, 1);
  EXPECT_DOUBLE_EQ(r[2].sum, 2.0);
  EXPECT_EQ(f.log->Calls(), Readings(2));
}

TEST(DeviceThread, ShutdownEndsTheLoopServesWhatWasQueuedAndClosesTheLibraryOnItsThread) {
  Stopped f(2, false);
  f.thread->StartReadingLoop(3, INT32_MAX, f.results.Callback());
  f.gate.Open();
  f.gate.WaitArrived();
  f.thread->PostWriteValue(25, 1);  // the stop state of the valves, sent just before closing
  f.thread->Shutdown();

  const ReadingResult r = f.results.WaitFor(1)[0];
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(f.log->Calls(), Calls{"DevWriteValue(25,1)"});
  EXPECT_TRUE(f.log->Destroyed());
  EXPECT_NE(f.log->DestroyedOn(), std::this_thread::get_id());

  // Afterwards nothing reaches the library; answers are "not ready" and empty.
  EXPECT_EQ(f.thread->DevQuery(24, 5.0), 0.0);
  EXPECT_EQ(f.thread->DevGetInfo(2, 0.0), "");
  bool ran = false;
  f.thread->Post([&](DeviceLibrary&) { ran = true; });
  f.thread->StartReadingLoop(4, 800, f.results.Callback());
  const ReadingResult late = f.results.WaitFor(2)[1];
  EXPECT_EQ(late.runId, 4u);
  EXPECT_TRUE(late.cancelled);
  EXPECT_EQ(late.count, 0);
  EXPECT_FALSE(ran);
  f.thread->Shutdown();  // a second time does nothing
  f.thread.reset();
  EXPECT_EQ(f.log->Calls(), Calls{"DevWriteValue(25,1)"});
}

TEST(DeviceThread, CallsFromTheDeviceThreadItselfGoStraightToTheLibrary) {
  Fixture f;
  f.device->owner = "Other";
  DeviceThread thread(std::move(f.owned), f.clock);
  std::mutex m;
  std::condition_variable cv;
  std::string owner;
  double ready = 0.0;
  bool done = false;
  thread.StartReadingLoop(1, 0, [&](const ReadingResult&) {
    // Waiting for its own queue would never end.
    const double answer = thread.DevQuery(24, 5.0);
    const std::string name = thread.DevGetInfo(2, 0.0);
    std::lock_guard lock(m);
    ready = answer;
    owner = name;
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  EXPECT_EQ(ready, 11.0);
  EXPECT_EQ(owner, "Other");
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// Collects ticks as they fall due on the device thread.
class Ticks {
 public:
  TickDue Callback() {
    return [this](std::int64_t index, double measuredMs) {
      std::lock_guard lock(mutex_);
      ticks_.emplace_back(index, measuredMs);
      changed_.notify_all();
    };
  }
  std::vector<std::pair<std::int64_t, double>> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ticks_.size() >= n; });
    return ticks_;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return ticks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::int64_t, double>> ticks_;
};

TEST(DeviceThreadTicks, FallDueOnTheirDeadlinesAndStopWithStopTicks) {
  Fixture f;
  Ticks ticks;  // outlives the thread, whose last tick may still be running at StopTicks
  DeviceThread thread(std::move(f.owned), f.clock);
  const double origin = f.clock.NowMs();
  thread.StartTicks(origin, 20, ticks.Callback());
  const auto got = ticks.WaitFor(3);
  thread.StopTicks();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].first, std::int64_t(i + 1));
    EXPECT_DOUBLE_EQ(got[i].second, origin + 20.0 * double(i + 1));  // the fake clock slept to it
  }
  const std::size_t stopped = ticks.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(ticks.Count(), stopped);
  // Calls are still served between the ticks.
  EXPECT_EQ(thread.DevQuery(20, 5.0), 11.0);
}

TEST(DeviceThreadTicks, OfDeadlinesPassedDuringACallOnlyTheLatestFallsDueAndTheGridStays) {
  Fixture f;
  Ticks ticks;  // outlives the thread, whose last tick may still be running at StopTicks
  DeviceThread thread(std::move(f.owned), f.clock);
  Gate gate;
  thread.Post([&gate](DeviceLibrary&) { gate.Arrive(); });
  gate.WaitArrived();
  const double origin = f.clock.NowMs();
  thread.StartTicks(origin, 10, ticks.Callback());
  f.clock.SleepFor(35);  // deadlines 1, 2 and 3 pass while the call runs
  gate.Open();
  const auto got = ticks.WaitFor(2);
  thread.StopTicks();
  EXPECT_EQ(got[0].first, 3);
  EXPECT_DOUBLE_EQ(got[0].second, origin + 35.0);  // taken when it could be
  EXPECT_EQ(got[1].first, 4);
  EXPECT_DOUBLE_EQ(got[1].second, origin + 40.0);  // the next deadline, unmoved
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// A driver whose reading takes 1 s: the calls that need no answer return at once, those
// that do give their "no answer" value after a short wait, all before the reading ends;
// the driver is seen to be busy, and everything asked reaches it afterwards, in order.
TEST(DeviceThreadSlowDriver, TheCallerNeverWaitsForAReadingOfOneSecond) {
  Fixture f;
  std::atomic<bool> readingOver{false};
  f.device->onRead = [&](int) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    readingOver = true;
  };
  SteadyClock steady;
  DeviceThread thread(std::move(f.owned), steady);
  Results results;
  thread.StartReadingLoop(1, 0, results.Callback());  // one reading
  while (thread.BusyForMs() == 0.0) std::this_thread::yield();
  thread.DevWriteValue(25, 2);
  thread.DevSetParameter(45, 1.5);
  thread.Post([](DeviceLibrary& d) { d.DevSetInfo(2, ""); });
  EXPECT_EQ(thread.DevQuery(24, 5.0), 0.0);          // not ready: no answer in time
  EXPECT_TRUE(std::isnan(thread.DevReadValue(20)));  // no usable reading
  EXPECT_EQ(thread.DevGetInfo(2, 0.0), "");
  EXPECT_FALSE(readingOver.load()) << "every call returned while the driver read";
  EXPECT_GT(thread.BusyForMs(), 0.0);
  ASSERT_EQ(results.WaitFor(1)[0].count, 1);
  thread.Shutdown();
  const Calls calls = f.log->Calls();
  const Calls after(calls.begin() + 2, calls.end());  // behind the loop's reading
  EXPECT_EQ(after, (Calls{"DevWriteValue(25,2)", "DevSetParameter(45,1.5)", "DevSetInfo(2,)", "DevQuery(24,5)", kRead,
                          "DevGetInfo(2,0)"}));
  EXPECT_EQ(thread.BusyForMs(), 0.0);
}

// Closing while the driver hangs in a call gives up after the time asked for; the thread
// ends by itself once the driver comes back.
TEST(DeviceThreadSlowDriver, AShutdownGivesUpOnAHungDriverAndTheThreadEndsLater) {
  Stopped f(1);
  f.thread->StartReadingLoop(1, 0, f.results.Callback());
  f.gate.WaitArrived();
  EXPECT_FALSE(f.thread->ShutdownWithin(std::chrono::milliseconds(20)));
  EXPECT_FALSE(f.log->Destroyed());
  f.gate.Open();
  EXPECT_TRUE(f.thread->ShutdownWithin(std::chrono::seconds(5)));
  EXPECT_TRUE(f.log->Destroyed());
  EXPECT_TRUE(f.results.WaitFor(1)[0].cancelled);
}

}  // namespace
}  // namespace marvane
