// The bench driver against the libraries' own test devices: libsigrok's demo device as the
// meter and pymodbus's Modbus TCP server as the relay board.

#include "drivers/bench/bench_device.h"

#include <gtest/gtest.h>
#include <libsigrok/libsigrok.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "relay_board.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::RelayBoard;
using test::TempFolder;

class BenchDeviceTest : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& text) { std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << text; }
  std::unique_ptr<BenchDevice> Open() {
    return std::make_unique<BenchDevice>(work.path(), BenchDeviceOptions{claims.path(), {}});
  }
  static double Read(BenchDevice& device) {
    device.DevWriteValue(PotentialMeterModule, kStartReading);
    return device.DevReadValue(PotentialMeterModule);
  }
  static bool Ready(BenchDevice& device, std::uint16_t module) {
    return device.DevQuery(module, kReadinessRequest) == kReadyAnswer;
  }

  TempFolder work, claims;
};

TEST_F(BenchDeviceTest, WritesItsCommentedFileAndReadsTheDemoThroughGainAndOffset) {
  auto device = Open();
  std::ifstream in(work.path() / "rtqdev.ini", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, DefaultBenchSettingsText());
  EXPECT_EQ(device->DevGetInfo(kSettingsComplaintSelector, 0), "");
  EXPECT_TRUE(Ready(*device, PotentialMeterModule));
  EXPECT_TRUE(Ready(*device, TimerModule));
  EXPECT_FALSE(Ready(*device, ValveControllerModule));
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, PotentialMeterModule), "Demo device");
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, TimerModule), "Host clock");
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, ValveControllerModule), "No valve controller");
  // The demo's constant 0.1 V (amplitude 0, offset 0.1).
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Read(*device), 0.1, 1e-6);

  WriteSettings("[meter]\ndevice = demo\nchannel = A1\nconfig = amplitude=0:offset=-0.2\ngain = 2\noffset = 0.05\n");
  device->DevReload();
  EXPECT_EQ(device->DevGetInfo(kSettingsComplaintSelector, 0), "");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Read(*device), 2 * -0.2 + 0.05, 1e-6);
}

TEST_F(BenchDeviceTest, TheDemosSinePatternComesThrough) {
  WriteSettings("[meter]\ndevice = demo\nconfig = pattern=sine:amplitude=1:offset=0.5\n");
  auto device = Open();
  ASSERT_EQ(device->DevGetInfo(kSettingsComplaintSelector, 0), "");
  double low = 10, high = -10;
  // The demo sends its samples in bursts every 100 ms, a sine period every 20 samples and
  // whole periods in a packet: readings within one burst see the same phase. One reading
  // a burst sees the phase the burst's timing gives it.
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    const double v = Read(*device);
    ASSERT_TRUE(std::isfinite(v));
    EXPECT_GE(v, -0.5 - 1e-6);
    EXPECT_LE(v, 1.5 + 1e-6);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_GT(high - low, 0.1);  // not one value twenty times
}

// A value libsigrok or the meter refuses is told with its line, and the meter is not ready.
TEST_F(BenchDeviceTest, AMeterThatCannotBeUsedIsToldAndReadsNothing) {
  struct Case {
    const char* lines;
    const char* complaint;
  };
  const Case cases[] = {
      {"device = nosuch\n", "line 2, device = nosuch: libsigrok has no driver named nosuch"},
      {"device = demo:bogus=1\n", "line 2, device = demo:bogus=1: libsigrok has no option named bogus"},
      {"device = demo\nchannel = Z9\n", "line 3, channel = Z9: the meter has no channel Z9"},
      {"device = demo\nchannel = D0\n", "line 3, channel = D0: D0 is not an analog channel"},
      {"device = demo\nconfig = bogus=1\n", "line 3, config = bogus=1: libsigrok has no option named bogus"},
      {"device = demo\nconfig = amplitude=0,5\n",
       "line 3, config = amplitude=0,5: amplitude takes a number with a decimal point, not a comma"},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string("[meter]\n") + c.lines);
    auto device = Open();
    EXPECT_EQ(device->DevGetInfo(kSettingsComplaintSelector, 0), c.complaint) << c.lines;
    EXPECT_FALSE(Ready(*device, PotentialMeterModule)) << c.lines;
    const std::string reason = std::string(c.complaint).substr(std::string(c.complaint).find(": ") + 2);
    EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, PotentialMeterModule).rfind(reason, 0), 0u) << c.lines;
    EXPECT_TRUE(std::isnan(Read(*device))) << c.lines;
    // The rest of the system is there as ever.
    EXPECT_TRUE(Ready(*device, TimerModule));
  }
}

TEST(BenchMeter, ValuesThatAreNotDcVoltsAreRefusedWithWords) {
  struct Case {
    int mq, unit;
    std::uint64_t flags;
    const char* problem;
  };
  const Case cases[] = {
      {SR_MQ_VOLTAGE, SR_UNIT_VOLT, SR_MQFLAG_DC, ""},
      {SR_MQ_VOLTAGE, SR_UNIT_VOLT, 0, ""},
      {SR_MQ_VOLTAGE, SR_UNIT_VOLT, SR_MQFLAG_AC, "the meter measures AC volts, not DC volts"},
      {SR_MQ_RESISTANCE, SR_UNIT_OHM, 0, "the meter measures ohms, not volts"},
      {SR_MQ_CURRENT, SR_UNIT_AMPERE, SR_MQFLAG_DC, "the meter measures amperes, not volts"},
      {SR_MQ_TEMPERATURE, SR_UNIT_CELSIUS, 0, "the meter measures degrees Celsius, not volts"},
      {SR_MQ_GAIN, SR_UNIT_UNITLESS, 0, "the meter measures another unit, not volts"},
  };
  for (const Case& c : cases) {
    sr_analog_meaning meaning{};
    meaning.mq = static_cast<sr_mq>(c.mq);
    meaning.unit = static_cast<sr_unit>(c.unit);
    meaning.mqflags = static_cast<sr_mqflag>(c.flags);
    EXPECT_EQ(MeterUnitProblem(meaning), c.problem);
  }
}

TEST_F(BenchDeviceTest, TheValvesAreEightCoilsWrittenInOneRequest) {
  RelayBoard board(work.path(), 3);
  if (board.Missing()) GTEST_SKIP() << "python3-pymodbus is not installed (scripts/deps.sh)";
  ASSERT_NE(board.Port(), 0);
  WriteSettings("[valves]\nmodbus = " + board.Address() + "\nunit = 3\nfirst_coil = 16\n");
  auto device = Open();
  EXPECT_EQ(device->DevGetInfo(kSettingsComplaintSelector, 0), "");
  EXPECT_TRUE(Ready(*device, ValveControllerModule));
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, ValveControllerModule),
            "Modbus " + board.Address() + " unit 3, coils 16 to 23");
  EXPECT_TRUE(board.Writes().empty());  // opening reads, and writes nothing

  // The board's thread sends each state; one at a time here, so that none is overtaken.
  std::size_t sent = 0;
  for (const int mask : {0b00000101, 0b10000010, 0}) {
    device->DevWriteValue(ValveControllerModule, static_cast<std::uint8_t>(mask));
    ++sent;
    for (int wait = 0; wait < 500 && board.Writes().size() < sent; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<RelayBoard::Write> writes = board.Writes();
  ASSERT_EQ(writes.size(), 3u);
  const char* expected[] = {"10100000", "01000001", "00000000"};
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].function, 15);  // write multiple coils: one request for all eight
    EXPECT_EQ(writes[i].address, 16);
    EXPECT_EQ(writes[i].bits, expected[i]);
  }
}

TEST_F(BenchDeviceTest, ABoardThatGoesAwayMakesTheValvesNotReadyWithTheReason) {
  auto board = std::make_unique<RelayBoard>(work.path());
  if (board->Missing()) GTEST_SKIP() << "python3-pymodbus is not installed (scripts/deps.sh)";
  ASSERT_NE(board->Port(), 0);
  const std::string address = board->Address();
  WriteSettings("[valves]\nmodbus = " + address + "\n");
  auto device = Open();
  ASSERT_TRUE(Ready(*device, ValveControllerModule));
  board.reset();
  device->DevWriteValue(ValveControllerModule, 1);
  // The write goes on the board's own thread; a refused connection fails at once.
  for (int wait = 0; wait < 200 && Ready(*device, ValveControllerModule); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(Ready(*device, ValveControllerModule));
  const std::string text = device->DevGetInfo(kModuleTextSelector, ValveControllerModule);
  EXPECT_EQ(text.rfind("Connection refused; Modbus " + address, 0), 0u) << text;
  // The meter reads on.
  EXPECT_NEAR(Read(*device), 0.1, 1e-6);
}

TEST_F(BenchDeviceTest, ABoardThatIsNotThereIsToldAtOpen) {
  // A port nobody listens on: the board that was there a moment ago.
  int port = 0;
  {
    RelayBoard board(work.path());
    if (board.Missing()) GTEST_SKIP() << "python3-pymodbus is not installed (scripts/deps.sh)";
    port = board.Port();
  }
  WriteSettings("[valves]\nmodbus = tcp:127.0.0.1:" + std::to_string(port) + "\n");
  auto device = Open();
  EXPECT_FALSE(Ready(*device, ValveControllerModule));
  const std::string text = device->DevGetInfo(kModuleTextSelector, ValveControllerModule);
  EXPECT_EQ(text.rfind("Connection refused; Modbus tcp:127.0.0.1:", 0), 0u) << text;
}

// A driver closed right after it opened, again and again: the meter's session may end on
// the closing thread itself, which once deadlocked on the meter's own lock. Each close
// must come back.
TEST_F(BenchDeviceTest, OpeningAndClosingAtOnceNeverHangs) {
  for (int i = 0; i < 1000; ++i) {
    auto device = Open();
    if (i % 2) {
      EXPECT_TRUE(Ready(*device, PotentialMeterModule)) << i;
    }
  }
}

// The claim rules are the simulation's: the same file, the same answers.
TEST_F(BenchDeviceTest, TheOwnerNameIsTheSharedClaim) {
  auto device = Open();
  EXPECT_EQ(device->DevGetInfo(kOwnerSelector, 0), "");
  EXPECT_EQ(device->DevSetInfo(kOwnerSelector, kOwnerName), kOwnerName);
  EXPECT_TRUE(std::filesystem::exists(claims.path() / "marvane-device.claim"));
  ClaimFile other(claims.path(), ProcessMark{1, 1, "another boot"});
  EXPECT_EQ(other.Owner(), kOwnerName);
  EXPECT_EQ(device->DevSetInfo(kOwnerSelector, ""), "");
}

}  // namespace
}  // namespace marvane
