// Ticks from the device thread's deadlines reach the window's logic late, by a large part
// of a period, as a busy window's thread hands them on: every tick still records its
// point, each at its own deadline, because a late tick's readings end by its deadline and
// the sampling window instead of running into the next deadline.
//
// The device thread runs over a fake clock; the window's thread is played on the device
// thread itself (the tick and the loop's result are handled in its callbacks), so the
// clock moves only where the test or a reading moves it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

#include "device/device_thread.h"
#include "part_rig.h"
#include "recording_device.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// The run's reading loops on a device thread, their results handed on where they come.
class ThreadLoops final : public ReadingLoops {
 public:
  DeviceThread* thread = nullptr;
  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done) override {
    thread->StartReadingLoop(runId, fromMs, samplingWindowMs, std::move(done));
  }
  void Cancel(std::uint64_t runId) override { thread->Cancel(runId); }
  void Post(std::function<void(DeviceLibrary&)> work) override { thread->Post(std::move(work)); }
  // Answered on the device thread, where this test plays the window's thread.
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override {
    thread->Post(
        [question = std::move(question), answer = std::move(answer)](DeviceLibrary& d) { answer(question(d)); });
  }
  double BusyForMs() const override { return thread->BusyForMs(); }
};

struct LateCase {
  const char* name;
  // How late tick k reaches the window's logic, as a share of the period.
  std::function<double(std::int64_t)> lateShare;
};
void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateTicks : public ::testing::TestWithParam<LateCase> {
 protected:
  static constexpr std::int64_t kTicks = 40;
  static constexpr double kPeriodMs = 100.0;

  LateTicks() {
    auto meter = std::make_unique<test::RecordingDevice>();
    meter->clock = &rig.clock;  // a reading takes 1 ms of the clock
    meter->logReadings = false;
    thread = std::make_unique<DeviceThread>(std::move(meter), rig.clock);
    loops.thread = thread.get();
  }

  // Runs at 0.1 s for kTicks ticks, each handed to the run late by its share of the period.
  void RunTicks() {
    MethodRecord& m = rig.ws.method();
    m.period = Real48::Saturating(kPeriodMs / 1000.0);
    m.timeMaxText.set("100 min");
    Rebuild(rig.ws);
    rig.ws.graph.SetClientSize(900, 600);
    rig.run.SetUp();
    rig.ops.Command(CM_RUN);
    ASSERT_EQ(rig.ws.runState, RunState::Measuring);
    ASSERT_EQ(rig.win.timerMs, kPeriodMs);
    origin = rig.win.timerOriginMs;
    thread->StartTicks(origin, rig.win.timerMs, [this](std::int64_t index, double measuredMs) {
      if (index > kTicks) {
        std::lock_guard lock(mutex);
        over = true;
        changed.notify_all();
        return;
      }
      rig.clock.SleepFor(GetParam().lateShare(index) * kPeriodMs);  // the way to the window's thread
      rig.run.OnTimer(TimerTick{index, measuredMs});
    });
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return over; });
    }
    thread->StopTicks();
    thread->Shutdown();  // after it, nothing runs on the device thread
  }

  ThreadLoops loops;
  test::PartRig rig{{}, &loops};
  std::unique_ptr<DeviceThread> thread;  // ends first
  double origin = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool over = false;
};

TEST_P(LateTicks, EveryTickRecordsItsPointAtItsOwnDeadline) {
  RunTicks();
  const auto& points = rig.ws.series.points();
  ASSERT_EQ(points.size(), std::size_t{kTicks}) << "a point for every tick, none passed over";
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(points[i].t(), double(i + 1) * kPeriodMs / 1000.0, 1e-9) << "tick " << i + 1 << " fell due on time";
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, LateTicks,
    ::testing::Values(LateCase{"EveryTickThreeTenthsOfAPeriodLate", [](std::int64_t) { return 0.3; }},
                      LateCase{"EveryTickSixTenthsOfAPeriodLate", [](std::int64_t) { return 0.6; }},
                      LateCase{"OneTickNineTenthsOfAPeriodLate", [](std::int64_t k) { return k == 5 ? 0.9 : 0.0; }},
                      LateCase{"EveryOtherTickPastItsSamplingWindow",
                               [](std::int64_t k) { return k % 2 == 0 ? 0.85 : 0.1; }}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace marvane
