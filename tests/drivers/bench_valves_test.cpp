// The bench driver's valve board when it fails, on a Modbus TCP board of the test's own
// (raw_modbus_board.h) that answers late, never, with an exception, or is stopped: the
// driver's writes never wait for the board, the newest state wins, the fault is told in
// the board's words, in a run within one valve switch, and no point is lost.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <thread>

#include "drivers/bench/bench_device.h"
#include "raw_modbus_board.h"
#include "real_time_rig.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::RawModbusBoard;
using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

std::string Bits(std::uint8_t mask) {
  std::string bits;
  for (int v = 0; v < 8; ++v) bits += ((mask >> v) & 1) ? '1' : '0';
  return bits;
}

bool Ready(DeviceLibrary& device) { return device.DevQuery(ValveControllerModule, kReadinessRequest) == kReadyAnswer; }

// Waits up to limitSeconds for ready to be as wanted; the seconds it took (limit + 1 when
// it never was).
double SecondsUntil(DeviceLibrary& device, bool ready, double limitSeconds) {
  const Steady::time_point start = Steady::now();
  while (SecondsSince(start) < limitSeconds) {
    if (Ready(device) == ready) return SecondsSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return limitSeconds + 1;
}

struct Fault {
  const char* name;
  std::function<void(RawModbusBoard&)> make;
  const char* reason;  // the start of the valve controller's description
  bool mended;         // the board can answer again afterwards
};

const Fault kFaults[] = {
    {"late", [](RawModbusBoard& b) { b.SetMode(RawModbusBoard::Mode::Late, 2000); }, "Connection timed out", true},
    {"silent", [](RawModbusBoard& b) { b.SetMode(RawModbusBoard::Mode::Silent); }, "Connection timed out", true},
    {"illegal_address", [](RawModbusBoard& b) { b.SetMode(RawModbusBoard::Mode::Exception, 0, 2); },
     "Illegal data address", true},
    {"server_failure", [](RawModbusBoard& b) { b.SetMode(RawModbusBoard::Mode::Exception, 0, 4); },
     "Slave device or server failure", true},
    // Every connection dropped as a request comes: tried again on a new one, dropped again.
    {"dropped", [](RawModbusBoard& b) { b.SetMode(RawModbusBoard::Mode::Drop); }, "Connection reset by peer", true},
    {"stopped", [](RawModbusBoard& b) { b.Stop(); }, "Connection refused", false},
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class BoardFault : public ::testing::TestWithParam<Fault> {
 protected:
  std::unique_ptr<BenchDevice> Open(const RawModbusBoard& board) {
    std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << "[valves]\nmodbus = " << board.Address() << "\n";
    return std::make_unique<BenchDevice>(work.path(), BenchDeviceOptions{claims.path(), {}});
  }
  test::TempFolder work, claims;
};

// A write hands the state over and returns; the board's fault shows in the readiness and
// the description within the request's time limit, the meter reads on meanwhile, and a
// board that answers again is given the newest state and is ready again.
TEST_P(BoardFault, AWriteNeverWaitsAndTheFaultIsToldInTheBoardsWords) {
  const Fault& fault = GetParam();
  RawModbusBoard board;
  ASSERT_NE(board.Port(), 0);
  auto device = Open(board);
  ASSERT_TRUE(Ready(*device));
  fault.make(board);

  const Steady::time_point start = Steady::now();
  device->DevWriteValue(ValveControllerModule, 0b00000010);
  EXPECT_LT(SecondsSince(start), 0.05) << "the write waited for the board";
  device->DevWriteValue(PotentialMeterModule, kStartReading);
  EXPECT_NEAR(device->DevReadValue(PotentialMeterModule), 0.1, 1e-6);  // the demo's value, on time
  EXPECT_LT(SecondsSince(start), 0.5);

  // Told within the request's time limit (500 ms) and a little.
  EXPECT_LT(SecondsUntil(*device, false, 3.0), 0.8);
  const std::string text = device->DevGetInfo(kModuleTextSelector, ValveControllerModule);
  EXPECT_EQ(text, std::string(fault.reason) + "; Modbus " + board.Address() + " unit 1, coils 0 to 7");
  if (!fault.mended) return;

  device->DevWriteValue(ValveControllerModule, 0b00000110);  // the newest state
  board.SetMode(RawModbusBoard::Mode::Answer);
  // Asked again every second with the newest state.
  EXPECT_LT(SecondsUntil(*device, true, 3.0), 2.0);
  const std::vector<RawModbusBoard::Request> writes = board.Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().bits, Bits(0b00000110));
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, ValveControllerModule),
            "Modbus " + board.Address() + " unit 1, coils 0 to 7");
}

INSTANTIATE_TEST_SUITE_P(BenchValves, BoardFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& param) { return std::string(param.param.name); });

// States written while the board is busy with one are not queued: the newest goes next,
// and none that a newer one overtook is ever sent after it.
TEST(BenchValves, TheNewestStateWinsAndNoStaleOneFollowsIt) {
  test::TempFolder work, claims;
  RawModbusBoard board;
  ASSERT_NE(board.Port(), 0);
  board.SetMode(RawModbusBoard::Mode::Late, 300);  // slow, but within the time limit
  std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << "[valves]\nmodbus = " << board.Address() << "\n";
  BenchDevice device(work.path(), BenchDeviceOptions{claims.path(), {}});
  ASSERT_TRUE(Ready(device));
  // State 1 goes out; while the board takes its time over it, 2 to 6 come.
  device.DevWriteValue(ValveControllerModule, 1);
  ASSERT_EQ(board.WaitForWrites(1, std::chrono::seconds(2)).size(), 1u);
  const Steady::time_point start = Steady::now();
  for (int mask = 2; mask <= 6; ++mask) device.DevWriteValue(ValveControllerModule, static_cast<std::uint8_t>(mask));
  EXPECT_LT(SecondsSince(start), 0.05);
  board.WaitForWrites(2, std::chrono::seconds(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // nothing more is to come
  const std::vector<RawModbusBoard::Request> writes = board.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].bits, Bits(1));
  EXPECT_EQ(writes[1].bits, Bits(6));  // the newest; 2 to 5 were overtaken
  EXPECT_TRUE(Ready(device));
}

// The window's run on the bench driver in real time: a switch every 2 s (valve 1 open for
// the first half of each 4 s cycle, valve 2 for the second), a point every 0.2 s. The board
// fails at 3 s; the switch at 4 s is not taken, and the operator is told before the next
// switch at 6 s, once, in a box and in the status row, while every tick records its point.
// (At 0.2 s the demo's bursts of samples every 100 ms never hold a tick's readings over two
// deadlines; at 0.1 s they now and then do, board or no board: bench/README.md.)
TEST_P(BoardFault, ARunIsToldWithinOneValveSwitchAndLosesNoPoint) {
  const Fault& fault = GetParam();
  RawModbusBoard board;
  ASSERT_NE(board.Port(), 0);
  test::RealTimeRig rig(BENCH_DRIVER,
                        "[meter]\nconfig = amplitude=0:offset=0.1\n[valves]\nmodbus = " + board.Address() + "\n");
  ASSERT_TRUE(rig.opened()) << rig.error;
  rig.UseMethod(0.2, "4", "2", "0,2,2", "2,2");
  std::optional<double> toldAt;
  const Steady::time_point start = Steady::now();
  rig.win.whileBoxOpen = [&] {
    if (!toldAt) toldAt = SecondsSince(start);
  };
  bool failed = false;
  rig.Measure(7.0, [&](double seconds) {
    if (!failed && seconds >= 3.0) {
      fault.make(board);
      failed = true;
    }
  });
  ASSERT_TRUE(failed);
  ASSERT_EQ(rig.win.boxes.size(), 1u);
  const std::string told = rig.win.boxes[0].text;
  EXPECT_EQ(told.rfind("The valve board does not answer: " + std::string(fault.reason) + "; Modbus ", 0), 0u) << told;
  ASSERT_TRUE(toldAt);
  EXPECT_GT(*toldAt, 3.0);
  EXPECT_LT(*toldAt, 6.0) << "not told before the next valve switch";
  EXPECT_EQ(rig.ws.valveFault, told);
  EXPECT_EQ(rig.win.texts[ST_RUN], told);
  EXPECT_EQ(rig.ws.runState, RunState::Measuring);
  // A point for every tick that fell due.
  EXPECT_GE(rig.ticksDue, 33);
  EXPECT_EQ(rig.ws.series.size(), static_cast<std::size_t>(rig.ticksDue));
  // The switches at 0 and 2 s reached the board, and the one at 4 s was tried.
  const std::vector<RawModbusBoard::Request> writes = board.Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0].bits, "10000000");
  EXPECT_EQ(writes[1].bits, "01000000");
}

}  // namespace
}  // namespace marvane
