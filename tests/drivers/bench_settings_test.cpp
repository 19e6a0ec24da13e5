#include "drivers/bench/bench_settings.h"

#include <gtest/gtest.h>

namespace marvane {
namespace {

TEST(BenchSettings, TheDefaultFileGivesTheDefaultsWithoutAComplaint) {
  const ParsedBenchSettings parsed = ParseBenchSettings(DefaultBenchSettingsText());
  // The complaint is dereferenced only when the check fails, because gtest evaluates the streamed
  // text only then; on success the optional is empty.
  EXPECT_FALSE(parsed.complaint) << SettingsComplaintText(*parsed.complaint);
  BenchSettings expected;
  expected.channel = "A0";  // the file names the demo's first channel
  EXPECT_EQ(parsed.settings, expected);
  EXPECT_EQ(parsed.settings.driver, "demo");
  EXPECT_EQ(parsed.settings.config, (SigrokOptions{{"amplitude", "0"}, {"offset", "0.1"}}));
  EXPECT_EQ(parsed.settings.modbus.kind, ModbusAddress::Kind::None);
  // Keys are filed as section.key with lines counted from 1, so moving the config line in the
  // default text changes this number.
  EXPECT_EQ(parsed.lines.at("meter.config"), 14u);
}

TEST(BenchSettings, ValuesAreTakenAsWritten) {
  // Beyond the values, this text covers CR LF line ends, section and key names with capitals, and
  // a comment after a value; none of these may leak into the results below.
  const ParsedBenchSettings parsed = ParseBenchSettings(
      "[Meter]\r\n"
      "Device = scpi-dmm:conn=tcp-raw/192.168.1.5/5025:serialcomm=9600/8n1 ; a comment\r\n"
      "channel = P1\r\n"
      "config = samplerate=10:pattern=sine\r\n"
      "gain = -2.5e0\r\n"
      "offset = +0.01\r\n"
      "timeout = 250\r\n"
      "[valves]\r\n"
      "modbus = rtu:/dev/ttyUSB0:19200:8E1\r\n"
      "unit = 17\r\n"
      "first_coil = 65528\r\n");
  ASSERT_FALSE(parsed.complaint) << SettingsComplaintText(*parsed.complaint);
  const BenchSettings& s = parsed.settings;
  EXPECT_EQ(s.driver, "scpi-dmm");
  // The first ':' ends the driver's name and each later one parts two options, which is why the
  // address and port are joined by '/' instead of ':'.
  EXPECT_EQ(s.scanOptions, (SigrokOptions{{"conn", "tcp-raw/192.168.1.5/5025"}, {"serialcomm", "9600/8n1"}}));
  EXPECT_EQ(s.channel, "P1");
  EXPECT_EQ(s.config, (SigrokOptions{{"samplerate", "10"}, {"pattern", "sine"}}));
  EXPECT_EQ(s.gain, -2.5);
  EXPECT_EQ(s.offset, 0.01);
  EXPECT_EQ(s.timeoutMs, 250.0);
  EXPECT_EQ(s.modbus.kind, ModbusAddress::Kind::Rtu);
  EXPECT_EQ(s.modbus.device, "/dev/ttyUSB0");
  EXPECT_EQ(s.modbus.baud, 19200);
  EXPECT_EQ(s.modbus.parity, 'E');
  EXPECT_EQ(s.modbus.dataBits, 8);
  EXPECT_EQ(s.modbus.stopBits, 1);
  EXPECT_EQ(s.unit, 17);
  // The highest number accepted: eight coils from 65528 end at 65528 + 7 = 65535, the last 16-bit
  // address. The next number up, 65529, is among the refused cases below.
  EXPECT_EQ(s.firstCoil, 65528);

  // An IPv6 host has colons of its own, so it stands in brackets; they are dropped from the host,
  // and the port is what follows them.
  const BenchSettings tcp = ParseBenchSettings("[valves]\nmodbus = tcp:[::1]:1502\n").settings;
  EXPECT_EQ(tcp.modbus.kind, ModbusAddress::Kind::Tcp);
  EXPECT_EQ(tcp.modbus.host, "::1");
  EXPECT_EQ(tcp.modbus.port, 1502);
  EXPECT_EQ(ParseBenchSettings("[valves]\nmodbus = TCP:relays.lab:502\n").settings.modbus.host, "relays.lab");
  EXPECT_EQ(ParseBenchSettings("[meter]\nchannel =\n").settings.channel, "");
}

// Every value is checked; the first that cannot be used is told whole and keeps its default.
TEST(BenchSettings, ABadValueIsToldWithItsLineKeyValueAndReason) {
  struct Case {
    const char* text;
    SettingsComplaint complaint;
  };
  const Case cases[] = {
      {"[meter]\ngain = 0,5",
       {2, "gain", "0,5", "a number is written with a decimal point, not a comma; the default is used"}},
      {"[meter]\ngain = 0", {2, "gain", "0", "a gain of 0 would make every reading 0; the default is used"}},
      {"[meter]\ngain = 2e6", {2, "gain", "2e6", "not from -1000000 to 1000000; the default is used"}},
      {"[meter]\noffset = 0.1 V", {2, "offset", "0.1 V", "not a number; the default is used"}},
      {"[meter]\ntimeout = 0", {2, "timeout", "0", "not from 1 to 60000; the default is used"}},
      {"[meter]\ndevice =",
       {2, "device", "",
        "a libsigrok driver's name first, such as demo or scpi-dmm:conn=/dev/usbtmc0; the default is used"}},
      {"[meter]\ndevice = demo:conn",
       {2, "device", "demo:conn",
        "options are name=value, ':' apart, such as amplitude=0:offset=0.1 (not \"conn\"); "
        "the default is used"}},
      {"[meter]\nchannel = A 0",
       {2, "channel", "A 0", "a channel name holds no blanks or ':', such as A0 or P1; the default is used"}},
      {"[meter]\nconfig = amplitude=0::offset=1",
       {2, "config", "amplitude=0::offset=1",
        "options are name=value, ':' apart, such as amplitude=0:offset=0.1 (not \"\"); the default is used"}},
      {"[valves]\nmodbus = 127.0.0.1:502",
       {2, "modbus", "127.0.0.1:502",
        "tcp:HOST:PORT or rtu:DEVICE:BAUD:8N1, or empty for no valve controller; the default is used"}},
      {"[valves]\nmodbus = tcp:127.0.0.1:70000",
       {2, "modbus", "tcp:127.0.0.1:70000", "tcp:HOST:PORT with a port from 1 to 65535; the default is used"}},
      {"[valves]\nmodbus = tcp:127.0.0.1",
       {2, "modbus", "tcp:127.0.0.1", "tcp:HOST:PORT, such as tcp:192.168.1.20:502; the default is used"}},
      {"[valves]\nmodbus = rtu:/dev/ttyUSB0:9600:8X1",
       {2, "modbus", "rtu:/dev/ttyUSB0:9600:8X1",
        "the frame is data bits, parity and stop bits, such as 8N1 or 8E1; the default is used"}},
      {"[valves]\nmodbus = rtu:/dev/ttyUSB0:fast:8N1",
       {2, "modbus", "rtu:/dev/ttyUSB0:fast:8N1",
        "rtu:DEVICE:BAUD:8N1 with a baud rate from 50 to 4000000; the default is used"}},
      {"[valves]\nunit = 256", {2, "unit", "256", "not from 0 to 255; the default is used"}},
      {"[valves]\nfirst_coil = 65529", {2, "first_coil", "65529", "not from 0 to 65528; the default is used"}},
      {"[valves]\nfirst_coil = 1.5", {2, "first_coil", "1.5", "not a whole number; the default is used"}},
      {"[valves]\nvalves = 8", {2, "valves", "8", "no such key in [valves]"}},
      {"[pump]\nrate = 1", {1, "[pump]", "", "no such section (there are [meter] and [valves])"}},
      {"gain = 1", {1, "gain", "1", "a key before the first [section]"}},
      {"[meter\n", {1, "", "[meter", "not a [section] or a line key = value"}},
      {"[meter]\ngain = x\noffset = y\n", {2, "gain", "x", "not a number; the default is used", 1}},
      {"[meter]\ngain = 2\n[valves]\nunit = 1\n[meter]\ngain = 3\n",
       {6, "gain", "3", "the key is given twice in [meter], first on line 2; this later line is used"}},
  };
  for (const Case& c : cases) {
    const ParsedBenchSettings parsed = ParseBenchSettings(c.text);
    ASSERT_TRUE(parsed.complaint) << c.text;
    EXPECT_EQ(*parsed.complaint, c.complaint) << c.text << "\n" << SettingsComplaintText(*parsed.complaint);
  }
}

// A later line for the same key replaces the earlier one even when it is bad: gain goes from 3 to
// the default 1, not back to 3, which keeps the settings in step with a complaint that says the
// default is used.
TEST(BenchSettings, ABadValueAfterAGoodOneGivesTheDefault) {
  const ParsedBenchSettings parsed = ParseBenchSettings("[meter]\ngain = 3\ngain = x\n[valves]\nunit = 5\nunit = -1\n");
  EXPECT_EQ(parsed.settings.gain, 1.0);
  EXPECT_EQ(parsed.settings.unit, 1);
}

}  // namespace
}  // namespace marvane
