// The device's own cost, apart from its conversion time.
// Goals: one simulated reading (start, read) below 5 µs, so that a 1 ms conversion stays
// what limits the readings per tick; a waiting call through the device thread, with no
// loop running, below 100 µs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "device/device_thread.h"
#include "drivers/simulated/simulated_device.h"
#include "drivers/simulated/simulation_settings.h"
#include "test_support.h"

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

void BM_WaitingCallThroughTheDeviceThread(benchmark::State& state) {
  Folder work;
  NoWaitClock clock;
  DeviceThread thread(
      std::make_unique<SimulatedDevice>(work.path(), SimulatedDeviceOptions{&clock, work.path(), {}, 1}),
      MonotonicClock());
  for (auto _ : state) benchmark::DoNotOptimize(thread.DevQuery(TimerModule, kReadinessRequest));
}
BENCHMARK(BM_WaitingCallThroughTheDeviceThread);

}  // namespace
}  // namespace marvane
