// The device's own cost, apart from its conversion time.
// Goals: one simulated reading (start, read) below 5 µs, so that a 1 ms conversion stays
// what limits the readings per tick; a waiting call through the device thread, with no
// loop running, below 100 µs; Stop on the window's thread with a driver that takes 1 s a
// reading, below 5 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "device/device_thread.h"
#include "drivers/simulated/simulated_device.h"
#include "drivers/simulated/simulation_settings.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "recording_device.h"
#include "test_support.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// A clock that moves by the time slept and never waits: what is left is the simulation.
class NoWaitClock final : public Clock {
 public:
  double NowMs() const override { return now_; }
  void SleepFor(double ms) override { now_ += ms > 0 ? ms : 0; }
  void SleepUntil(double ms) override { now_ = ms > now_ ? ms : now_; }

 private:
  double now_ = 0.0;
};

using Folder = test::TempFolder;

void BM_SimulatedReading(benchmark::State& state) {
  Folder work;
  NoWaitClock clock;
  SimulatedDevice device(work.path(), SimulatedDeviceOptions{&clock, work.path(), {}, 1});
  device.DevWriteValue(ValveControllerModule, 2);
  for (auto _ : state) {
    device.DevWriteValue(PotentialMeterModule, kStartReading);
    benchmark::DoNotOptimize(device.DevReadValue(PotentialMeterModule));
  }
}
BENCHMARK(BM_SimulatedReading);

// Start-up with a long damaged rtqdev.ini: 100,000 short bad lines read, each problem
// counted once. Goal: < 50 ms (linear in the file; the window waits for it).
void BM_ParseDamagedDeviceSettings(benchmark::State& state) {
  std::string text = "[electrode]\n";
  for (int i = 0; i < 100000; ++i) text += "bad\n";
  for (auto _ : state) benchmark::DoNotOptimize(ParseSimulationSettings(text));
}
BENCHMARK(BM_ParseDamagedDeviceSettings)->Unit(benchmark::kMillisecond);

// Yardstick: 100,000 good lines of the same file, each a key and a value that is used.
void BM_ParseGoodDeviceSettings(benchmark::State& state) {
  std::string text = "[electrode]\n";
  for (int i = 0; i < 100000; ++i) text += "slope = 59\n";
  for (auto _ : state) benchmark::DoNotOptimize(ParseSimulationSettings(text));
}
BENCHMARK(BM_ParseGoodDeviceSettings)->Unit(benchmark::kMillisecond);

void BM_WaitingCallThroughTheDeviceThread(benchmark::State& state) {
  Folder work;
  NoWaitClock clock;
  DeviceThread thread(
      std::make_unique<SimulatedDevice>(work.path(), SimulatedDeviceOptions{&clock, work.path(), {}, 1}),
      MonotonicClock());
  for (auto _ : state) benchmark::DoNotOptimize(thread.DevQuery(TimerModule, kReadinessRequest));
}
BENCHMARK(BM_WaitingCallThroughTheDeviceThread);

// The reading loops of the program's window, without Qt: loops and posted work go to the
// device thread; the loops' results are dropped (the benchmark times Stop, not the tick).
class ThreadLoops final : public ReadingLoops {
 public:
  explicit ThreadLoops(DeviceThread& thread) : thread_(thread) {}
  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t windowMs, ReadingDone) override {
    thread_.StartReadingLoop(runId, fromMs, windowMs, [](const ReadingResult&) {});
  }
  void Cancel(std::uint64_t runId) override { thread_.Cancel(runId); }
  void Post(std::function<void(DeviceLibrary&)> work) override { thread_.Post(std::move(work)); }
  // Answered on the device thread (the benchmark asks nothing).
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override {
    thread_.Post(
        [question = std::move(question), answer = std::move(answer)](DeviceLibrary& d) { answer(question(d)); });
  }
  double BusyForMs() const override { return thread_.BusyForMs(); }

 private:
  DeviceThread& thread_;
};

// Stop on the window's thread while the driver is inside a reading of readingMs (0: a
// driver that answers at once, the yardstick), a tick's reading loop in flight. Goal with
// a driver that takes 1 s a reading: under 5 ms.
void BM_StopWithASlowDriver(benchmark::State& state) {
  const auto readingMs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto recording = std::make_unique<test::RecordingDevice>();
      recording->logReadings = false;
      recording->onRead = [readingMs](int) { std::this_thread::sleep_for(std::chrono::milliseconds(readingMs)); };
      DeviceThread thread(std::move(recording), MonotonicClock());
      ThreadLoops loops(thread);
      test::FakeWindow win;
      test::FakeOperations ops;
      Workspace ws;
      ws.settings.image = DefaultSettingsFile();
      ws.settings.method = ws.settings.image.table.records[0];
      ws.settings.display = ws.settings.image.display;
      Rebuild(ws);
      ws.graph.SetClientSize(900, 600);
      WindowPorts ports = win.ports();
      ValvesPart valves(ws, ports, ops, thread);
      RunControl run(ws, ports, ops, valves, thread, loops, MonotonicClock());
      valves.Register(ops.table);
      run.Register(ops.table);
      run.SetUp();
      ops.Command(CM_RUN);
      run.OnTimer(TimerTick{1, MonotonicClock().NowMs()});
      while (readingMs > 0 && thread.BusyForMs() == 0.0) std::this_thread::yield();
      state.ResumeTiming();
      ops.Command(CM_STOP);
      state.PauseTiming();
      if (ws.runState != RunState::Idle) state.SkipWithError("the run did not stop");
    }  // the device thread ends once the driver comes back
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StopWithASlowDriver)->Arg(0)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marvane
