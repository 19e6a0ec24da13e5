#include "drivers/bench/bench_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "drivers/shared/settings_lines.h"

namespace marvane {

namespace {

constexpr std::string_view kDefaultText =
    "; rtqdev.ini: the bench driver of Marvane (marvane-bench-device.so), which reads the\n"
    "; electrode's potential with a meter that libsigrok drives and switches the valves on a\n"
    "; Modbus relay board. Lines \"key = value\"; text after ; or # is a comment. A value that\n"
    "; cannot be used is told with its line when the file is read, and keeps its default.\n"
    "; Setup > Hardware calibration edits this file; Help > Module info shows what was found.\n"
    "\n"
    "[meter]\n"
    "; a libsigrok driver and its scan options as sigrok-cli's --driver takes them: demo,\n"
    "; libsigrok's simulated meter, or a real one, e.g. scpi-dmm:conn=tcp-raw/192.168.1.5/5025\n"
    "device = demo\n"
    "; the channel read (empty: the first analog channel)\n"
    "channel = A0\n"
    "; options set on that channel's group, as sigrok-cli's --config takes them\n"
    "config = amplitude=0:offset=0.1\n"
    "; electrode volts per volt read (for a buffer amplifier), and volts added after the gain\n"
    "gain = 1\n"
    "offset = 0\n"
    "; the longest wait for a reading, ms (1 to 60000); empty: from the meter's sample rate\n"
    "timeout =\n"
    "\n"
    "[valves]\n"
    "; tcp:HOST:PORT or rtu:DEVICE:BAUD:8N1; empty: no valve controller\n"
    "modbus =\n"
    "; the board's Modbus unit id\n"
    "unit = 1\n"
    "; valve v is coil first_coil + v - 1\n"
    "first_coil = 0\n";

// The cast matters because isalnum is undefined for a negative char, which a byte above 127 can
// be.
bool NameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Callers keep low and high within the range of int, which the cast relies on.
std::optional<int> WholeIn(std::string_view text, int low, int high, std::string& reason) {
  const std::optional<double> value = SettingsNumberIn(text, low, high, true, true, reason);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// "tcp:HOST:PORT" (HOST may be [v6 address]) or "rtu:DEVICE:BAUD:8N1".
std::optional<ModbusAddress> ParseModbus(std::string_view text, std::string& reason) {
  ModbusAddress address;
  // An empty text is a valid choice and gives the address as default-constructed, with no reason
  // set.
  if (text.empty()) return address;
  // Only the prefix is lowered for the comparison; host and device are cut from the original text
  // and keep their case.
  const std::string lower = LowerSettingsText(text.substr(0, 4));
  if (lower == "tcp:") {
    std::string_view rest = text.substr(4);
    // The last colon parts host from port, because an IPv6 host has colons of its own: "[::1]:502"
    // splits into "[::1]" and "502", and the brackets are then dropped.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
      reason = "tcp:HOST:PORT, such as tcp:192.168.1.20:502";
      return std::nullopt;
    }
    std::string_view host = rest.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.find_first_of(" \t") != std::string_view::npos) {
      reason = "a host name holds no blanks";
      return std::nullopt;
    }
    const std::optional<int> port = WholeIn(rest.substr(colon + 1), 1, 65535, reason);
    if (!port) {
      // Replaces the reason WholeIn gave with one that shows the whole form expected.
      reason = "tcp:HOST:PORT with a port from 1 to 65535";
      return std::nullopt;
    }
    address.kind = ModbusAddress::Kind::Tcp;
    address.host = std::string(host);
    address.port = *port;
    return address;
  }
  if (lower == "rtu:") {
    std::string_view rest = text.substr(4);
    // The device may not hold ':', the rest are ':' apart.
    const std::size_t formatColon = rest.rfind(':');
    // A format colon at 0 has to be caught first, since formatColon - 1 would wrap round and
    // search the whole text. For "/dev/ttyUSB0:9600:8N1" the colons are at 17 and 12, and the four
    // characters between them are the baud rate.
    const std::size_t baudColon = formatColon == std::string_view::npos || formatColon == 0
                                      ? std::string_view::npos
                                      : rest.rfind(':', formatColon - 1);
    if (baudColon == std::string_view::npos || baudColon == 0) {
      reason = "rtu:DEVICE:BAUD:8N1, such as rtu:/dev/ttyUSB0:9600:8N1";
      return std::nullopt;
    }
    const std::optional<int> baud =
        WholeIn(rest.substr(baudColon + 1, formatColon - baudColon - 1), 50, 4000000, reason);
    if (!baud) {
      reason = "rtu:DEVICE:BAUD:8N1 with a baud rate from 50 to 4000000";
      return std::nullopt;
    }
    const std::string format(rest.substr(formatColon + 1));
    const bool formatOk = format.size() == 3 && (format[0] == '7' || format[0] == '8') &&
                          std::string_view("NEOneo").find(format[1]) != std::string_view::npos &&
                          (format[2] == '1' || format[2] == '2');
    if (!formatOk) {
      reason = "the frame is data bits, parity and stop bits, such as 8N1 or 8E1";
      return std::nullopt;
    }
    address.kind = ModbusAddress::Kind::Rtu;
    address.device = std::string(rest.substr(0, baudColon));
    address.baud = *baud;
    // Subtracting '0' turns the checked digit into its number: "8e1" becomes 8 data bits, parity
    // 'E' and 1 stop bit.
    address.dataBits = format[0] - '0';
    address.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(format[1])));
    address.stopBits = format[2] - '0';
    return address;
  }
  reason = "tcp:HOST:PORT or rtu:DEVICE:BAUD:8N1, or empty for no valve controller";
  return std::nullopt;
}

// One settings key with its check. An apply may leave the settings half changed when it returns
// false, so it is to be tried on a copy; defaultText has to pass the key's own apply.
struct Key {
  const char* section;
  const char* name;
  const char* defaultText;  // what stands for a value that cannot be used
  // Sets the value from text; false with why when it cannot be used.
  std::function<bool(std::string_view, BenchSettings&, std::string&)> apply;
};

// Leaves out as it was when the text is refused.
bool Real(std::string_view text, double low, double high, double& out, std::string& reason) {
  const std::optional<double> value = SettingsNumberIn(text, low, high, true, false, reason);
  if (value) out = *value;
  return value.has_value();
}

// Built once, on the first call, and shared by later ones. A new key needs an entry here and
// normally a line in the default text too. A key absent from the file keeps the value
// BenchSettings starts with, because defaultText is applied only in place of a refused value.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"meter", "device", "demo",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         // Only the first colon ends the driver name; the rest goes to ParseSigrokOptions, so
         // "scpi-dmm:conn=/dev/usbtmc0" gives the driver "scpi-dmm" and one option, conn.
         const std::size_t colon = text.find(':');
         const std::string_view name = text.substr(0, colon);
         if (name.empty() || !std::all_of(name.begin(), name.end(), NameCharacter)) {
           reason = "a libsigrok driver's name first, such as demo or scpi-dmm:conn=/dev/usbtmc0";
           return false;
         }
         // Collected apart, so that driver and scan options are replaced together or not at all.
         SigrokOptions options;
         if (colon != std::string_view::npos) {
           std::optional<SigrokOptions> parsed = ParseSigrokOptions(text.substr(colon + 1), reason);
           if (!parsed) return false;
           options = std::move(*parsed);
         }
         s.driver = LowerSettingsText(name);
         s.scanOptions = std::move(options);
         return true;
       }},
      {"meter", "channel", "",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         // An empty name passes. It is also what a refused one falls back to, rather than the A0
         // of the default text.
         if (text.find_first_of(" \t:") != std::string_view::npos) {
           reason = "a channel name holds no blanks or ':', such as A0 or P1";
           return false;
         }
         s.channel = std::string(text);
         return true;
       }},
      {"meter", "config", "amplitude=0:offset=0.1",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         std::optional<SigrokOptions> parsed = ParseSigrokOptions(text, reason);
         if (!parsed) return false;
         s.config = std::move(*parsed);
         return true;
       }},
      {"meter", "gain", "1",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         if (!Real(text, -1e6, 1e6, s.gain, reason)) return false;
         // By now a 0 is already stored in s.gain; the refusal works because the caller drops its
         // copy.
         if (s.gain != 0.0) return true;
         reason = "a gain of 0 would make every reading 0";
         return false;
       }},
      {"meter", "offset", "0",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         return Real(text, -1000.0, 1000.0, s.offset, reason);
       }},
      {"meter", "timeout", "",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         if (text.empty()) {
           // Clears a number that an earlier timeout line may have set.
           s.timeoutMs.reset();
           return true;
         }
         double ms = 0.0;
         if (!Real(text, 1.0, 60000.0, ms, reason)) return false;
         s.timeoutMs = ms;
         return true;
       }},
      {"valves", "modbus", "",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         std::optional<ModbusAddress> address = ParseModbus(text, reason);
         if (!address) return false;
         s.modbus = std::move(*address);
         return true;
       }},
      {"valves", "unit", "1",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         const std::optional<int> unit = WholeIn(text, 0, 255, reason);
         if (unit) s.unit = *unit;
         return unit.has_value();
       }},
      {"valves", "first_coil", "0",
       [](std::string_view text, BenchSettings& s, std::string& reason) {
         // Eight coils from here must fit in Modbus's 65536.
         const std::optional<int> coil = WholeIn(text, 0, 65528, reason);
         // At the upper limit of 65528 the eight valves take coils 65528 to 65535.
         if (coil) s.firstCoil = *coil;
         return coil.has_value();
       }},
  };
  return keys;
}

}  // namespace

std::string_view DefaultBenchSettingsText() { return kDefaultText; }

// Splits "amplitude=0:offset=0.1" into the pairs amplitude, 0 and offset, 0.1, in the order given
// and with repeated names kept. An empty text gives an empty list, and one colon at the end is
// accepted, but an empty item before another colon is refused. One bad item refuses the whole
// text.
std::optional<SigrokOptions> ParseSigrokOptions(std::string_view text, std::string& reason) {
  SigrokOptions options;
  while (!text.empty()) {
    const std::size_t colon = text.find(':');
    const std::string_view item = text.substr(0, colon);
    text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
    const std::size_t equals = item.find('=');
    const std::string_view name = TrimSettingsText(item.substr(0, equals));
    if (equals == std::string_view::npos || name.empty() || !std::all_of(name.begin(), name.end(), NameCharacter)) {
      reason = "options are name=value, ':' apart, such as amplitude=0:offset=0.1 (not \"" + std::string(item) + "\")";
      return std::nullopt;
    }
    // The item is cut at its first '=', so a value may hold further ones or be empty, but never a
    // ':'. Names are lowered, values keep their case.
    options.emplace_back(LowerSettingsText(name), std::string(TrimSettingsText(item.substr(equals + 1))));
  }
  return options;
}

ParsedBenchSettings ParseBenchSettings(std::string_view text) {
  ParsedBenchSettings parsed;
  SettingsFaults faults;
  std::string section;
  ForEachSettingsLine(text, [&](const SettingsLine& line) {
    switch (line.kind) {
      case SettingsLine::Kind::Malformed:
        faults.Add(line.number, "", line.value, "not a [section] or a line key = value");
        return;
      case SettingsLine::Kind::Section:
        section = line.section;
        if (section != "meter" && section != "valves")
          faults.Add(line.number, "[" + section + "]", "", "no such section (there are [meter] and [valves])");
        return;
      case SettingsLine::Kind::Entry:
        break;
    }
    if (section != "meter" && section != "valves") {
      if (section.empty()) faults.Add(line.number, line.key, line.value, "a key before the first [section]");
      return;
    }
    const auto& keys = Keys();
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [&](const Key& k) { return section == k.section && line.key == k.name; });
    if (key == keys.end()) {
      faults.Add(line.number, line.key, line.value, "no such key in [" + section + "]");
      return;
    }
    parsed.lines[section + "." + line.key] = line.number;
    std::string reason;
    BenchSettings tried = parsed.settings;
    if (key->apply(line.value, tried, reason)) {
      parsed.settings = std::move(tried);
      if (line.firstLine) faults.Add(line.number, line.key, line.value, RepeatedKeyReason(line));
    } else {
      // The default, not an earlier good line, stands for a bad value.
      std::string ignored;
      key->apply(key->defaultText, parsed.settings, ignored);
      faults.Add(line.number, line.key, line.value, reason + "; the default is used");
    }
  });
  parsed.complaint = faults.First();
  return parsed;
}

}  // namespace marvane
