#pragma once
// The settings of the bench driver, kept in "rtqdev.ini" in the working folder: which
// meter libsigrok reads the electrode's potential with, and which Modbus board switches
// the valves. Every value is checked when the file is read; the first that cannot be used
// is told whole (line, key, value, reason) and keeps its default.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/settings_complaint.h"

namespace marvane {

// "name=value" options as sigrok-cli takes them after --driver or --config, ':' apart.
using SigrokOptions = std::vector<std::pair<std::string, std::string>>;

// Where the valve board is: nothing, Modbus TCP or Modbus RTU on a serial line.
struct ModbusAddress {
  enum class Kind { None, Tcp, Rtu };
  Kind kind = Kind::None;
  std::string host;    // Tcp
  int port = 502;      // Tcp
  std::string device;  // Rtu: /dev/ttyUSB0
  int baud = 9600;     // Rtu
  int dataBits = 8;    // Rtu
  char parity = 'N';   // Rtu: N, E or O
  int stopBits = 1;    // Rtu
  friend bool operator==(const ModbusAddress&, const ModbusAddress&) = default;
};

struct BenchSettings {
  // [meter]
  std::string driver = "demo";                                  // the libsigrok driver
  SigrokOptions scanOptions;                                    // its scan options (conn=..., serialcomm=...)
  std::string channel;                                          // the channel read; empty: the first analog channel
  SigrokOptions config{{"amplitude", "0"}, {"offset", "0.1"}};  // set on the channel's group
  double gain = 1.0;                                            // electrode volts per volt read
  double offset = 0.0;                                          // volts added after the gain
  std::optional<double> timeoutMs;  // the longest wait for a reading; nullopt: from the sample rate
  // [valves]
  ModbusAddress modbus;
  int unit = 1;       // the board's Modbus unit id
  int firstCoil = 0;  // valve v is coil firstCoil + v - 1
  friend bool operator==(const BenchSettings&, const BenchSettings&) = default;
};

struct ParsedBenchSettings {
  BenchSettings settings;
  std::optional<SettingsComplaint> complaint;
  // The line of each key read ("meter.config"), so that a value the hardware refuses
  // later can be told with its line.
  std::map<std::string, std::size_t> lines;
};

ParsedBenchSettings ParseBenchSettings(std::string_view text);

// The commented file the driver writes when the working folder has none.
std::string_view DefaultBenchSettingsText();

// "name=value:name=value" as options; nullopt with why when an item has no name or no '='.
std::optional<SigrokOptions> ParseSigrokOptions(std::string_view text, std::string& reason);

}  // namespace marvane
