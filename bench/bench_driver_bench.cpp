// The bench driver's own cost, each beside the same call made directly with its library
// in the same run: one reading of libsigrok's demo meter through the loaded driver
// (marvane-bench-device.so) beside a session of libsigrok's own (goal: within 10 % of it),
// and one valve write as the device thread pays for it, the state handed to the board's
// own thread, beside the round trip of libmodbus's modbus_write_bits to a local Modbus TCP
// server (pymodbus, tests/drivers/modbus_relay_board.py) that the board's thread makes
// (goal: under 1 us, the device thread never waiting for the board). And a whole run's
// points with a valve board that answers late.
//
// The demo sends its samples in bursts every 100 ms, some twenty packets within 0.1 ms.
// Readings back to back would measure how many of them fit into one burst; each reading
// here starts 10 ms after the one before returned, between two bursts, so that both ways
// wait for the next burst and what differs is the path the value takes to the caller.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <libsigrok/libsigrok.h>
#include <modbus/modbus.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "drivers/loader/device_factory.h"
#include "raw_modbus_board.h"
#include "real_time_rig.h"
#include "relay_board.h"
#include "test_support.h"

namespace marvane {
namespace {

std::unique_ptr<DeviceLibrary> OpenBenchDriver(const test::TempFolder& work, const std::string& settings) {
  std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << settings;
  std::string error;
  std::unique_ptr<DeviceLibrary> device = OpenDeviceLibrary(BENCH_DRIVER, work.path(), error);
  if (!device) std::fprintf(stderr, "bench driver: %s\n", error.c_str());
  return device;
}

// Waits, untimed, until the demo's last burst is over.
void BetweenBursts(benchmark::State& state) {
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  state.ResumeTiming();
}

void BM_BenchDriverDemoReading(benchmark::State& state) {
  test::TempFolder work;
  std::unique_ptr<DeviceLibrary> device =
      OpenBenchDriver(work, "[meter]\ndevice = demo\nchannel = A0\nconfig = amplitude=0:offset=0.1\n");
  if (!device) return state.SkipWithError("the bench driver did not open");
  for (auto _ : state) {
    BetweenBursts(state);
    device->DevWriteValue(PotentialMeterModule, kStartReading);
    benchmark::DoNotOptimize(device->DevReadValue(PotentialMeterModule));
  }
}
BENCHMARK(BM_BenchDriverDemoReading)->Unit(benchmark::kMillisecond)->Iterations(40);

// The yardstick: the demo's channel A0 read in a libsigrok session on a thread, the first
// value after a start taken from its data feed.
class DirectDemo {
 public:
  DirectDemo() {
    sr_init(&context_);
    sr_dev_driver* demo = nullptr;
    for (sr_dev_driver** d = sr_driver_list(context_); *d; ++d)
      if (std::strcmp((*d)->name, "demo") == 0) demo = *d;
    sr_driver_init(context_, demo);
    GSList* found = sr_driver_scan(demo, nullptr);
    device_ = static_cast<sr_dev_inst*>(found->data);
    g_slist_free(found);
    sr_dev_open(device_);
    sr_channel_group* group = nullptr;
    for (GSList* c = sr_dev_inst_channels_get(device_); c; c = c->next) {
      auto* channel = static_cast<sr_channel*>(c->data);
      sr_dev_channel_enable(channel, std::strcmp(channel->name, "A0") == 0);
    }
    for (GSList* g = sr_dev_inst_channel_groups_get(device_); g; g = g->next)
      if (std::strcmp(static_cast<sr_channel_group*>(g->data)->name, "A0") == 0)
        group = static_cast<sr_channel_group*>(g->data);
    sr_config_set(device_, group, SR_CONF_AMPLITUDE, g_variant_new_double(0.0));
    sr_config_set(device_, group, SR_CONF_OFFSET, g_variant_new_double(0.1));
    sr_session_new(context_, &session_);
    sr_session_dev_add(session_, device_);
    sr_session_datafeed_callback_add(session_, &DirectDemo::Feed, this);
    thread_ = std::thread([this] {
      sr_session_start(session_);
      sr_session_run(session_);
    });
  }
  ~DirectDemo() {
    sr_session_stop(session_);
    thread_.join();
    sr_session_destroy(session_);
    sr_dev_close(device_);
    sr_exit(context_);
  }
  double Read() {
    std::unique_lock lock(mutex_);
    value_.reset();
    arrived_.wait(lock, [this] { return value_.has_value(); });
    return *value_;
  }

 private:
  static void Feed(const sr_dev_inst*, const sr_datafeed_packet* packet, void* data) {
    if (packet->type != SR_DF_ANALOG) return;
    auto* self = static_cast<DirectDemo*>(data);
    const auto* analog = static_cast<const sr_datafeed_analog*>(packet->payload);
    std::vector<float> values(static_cast<std::size_t>(analog->num_samples));
    sr_analog_to_float(analog, values.data());
    std::lock_guard lock(self->mutex_);
    if (!self->value_ && !values.empty()) self->value_ = values.front();
    self->arrived_.notify_all();
  }

  sr_context* context_ = nullptr;
  sr_dev_inst* device_ = nullptr;
  sr_session* session_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<double> value_;
};

void BM_SigrokDirectDemoReading(benchmark::State& state) {
  DirectDemo demo;
  for (auto _ : state) {
    BetweenBursts(state);
    benchmark::DoNotOptimize(demo.Read());
  }
}
BENCHMARK(BM_SigrokDirectDemoReading)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_BenchDriverValveWrite(benchmark::State& state) {
  test::TempFolder work;
  test::RelayBoard board(work.path());
  if (!board.Port()) return state.SkipWithError("the Modbus server did not start (python3-pymodbus)");
  std::unique_ptr<DeviceLibrary> device = OpenBenchDriver(work, "[valves]\nmodbus = " + board.Address() + "\n");
  if (!device) return state.SkipWithError("the bench driver did not open");
  std::uint8_t mask = 0;
  for (auto _ : state) device->DevWriteValue(ValveControllerModule, mask ^= 0b00000011);
}
BENCHMARK(BM_BenchDriverValveWrite)->Unit(benchmark::kMicrosecond);

void BM_ModbusDirectWriteBits(benchmark::State& state) {
  test::TempFolder work;
  test::RelayBoard board(work.path());
  if (!board.Port()) return state.SkipWithError("the Modbus server did not start (python3-pymodbus)");
  modbus_t* ctx = modbus_new_tcp_pi("127.0.0.1", std::to_string(board.Port()).c_str());
  modbus_set_slave(ctx, 1);
  if (modbus_connect(ctx) != 0) return state.SkipWithError("cannot connect to the Modbus server");
  std::uint8_t coils[8] = {};
  for (auto _ : state) {
    coils[0] ^= 1;
    coils[1] ^= 1;
    benchmark::DoNotOptimize(modbus_write_bits(ctx, 0, 8, coils));
  }
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_ModbusDirectWriteBits)->Unit(benchmark::kMicrosecond);

// A run of the window's run control on the loaded bench driver in real time, behind the
// program's device thread: the default method at 0.1 s a point for 60 s (three cycles of
// 20 s, the valves switched at 0, 5 and 10 s of each), libsigrok's demo as the meter, and a
// Modbus TCP board of the benchmark's own that answers each request after the argument's
// milliseconds. Counters: the points recorded, the ticks handed to the run control (one
// more than 600 when the 600th was still reading at the next deadline), the gaps of the
// series (a tick passed over), and the requests the board received.
// Goal: with a board that answers after 2 s, all 600 points, as with a board that answers
// at once (/0, the yardstick); the board's writes never hold up a reading.
void BM_RunPointsWithAValveBoardThatAnswersLate(benchmark::State& state) {
  const int lateMs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    test::RawModbusBoard board;
    if (!board.Port()) return state.SkipWithError("the board did not start");
    board.SetMode(lateMs > 0 ? test::RawModbusBoard::Mode::Late : test::RawModbusBoard::Mode::Answer, lateMs);
    test::RealTimeRig rig(BENCH_DRIVER,
                          "[meter]\nconfig = amplitude=0:offset=0.1\n[valves]\nmodbus = " + board.Address() + "\n");
    if (!rig.opened()) return state.SkipWithError(rig.error.c_str());
    rig.UseMethod(0.1, "20", "3", "0,5,5,10", "5,5,10");
    rig.Measure(61.0);  // the run pauses by itself after its third cycle, at 60 s
    int gaps = 0;       // a tick between two points that recorded none
    for (std::size_t i = 1; i < rig.ws.series.size(); ++i)
      gaps += rig.ws.series[i].t() - rig.ws.series[i - 1].t() > 0.15;
    state.counters["points"] = static_cast<double>(rig.ws.series.size());
    state.counters["gaps"] = gaps;
    state.counters["ticks"] = rig.ticksDue;
    state.counters["writes"] = static_cast<double>(board.Writes().size());
  }
}
BENCHMARK(BM_RunPointsWithAValveBoardThatAnswersLate)
    ->Arg(2000)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace marvane
