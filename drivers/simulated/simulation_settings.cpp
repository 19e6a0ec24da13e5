#include "drivers/simulated/simulation_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "device/device_library.h"
#include "drivers/shared/settings_lines.h"
#include "units/nernst.h"

namespace marvane {

namespace {

constexpr std::string_view kDefaultText =
    "; rtqdev.ini: the simulated flow-injection line that Marvane measures when no\n"
    "; device library is named. Lines \"key = value\"; text after ; or # is a comment.\n"
    "; A value that cannot be used keeps its default and is named in the module's\n"
    "; description (Help, Module info). Hardware calibration edits this file.\n"
    "\n"
    "[sample]\n"
    "; valve that lets the sample into the carrier stream while it is open (1 to 8)\n"
    "valve = 2\n"
    "; concentration of the sample and background of the carrier, mol/L\n"
    "concentration = 0.0005\n"
    "background = 0.000001\n"
    "\n"
    "[line]\n"
    "; transport delay from the valve to the electrode, s\n"
    "delay = 3\n"
    "; mixing stages in series (1 to 50) and the time constant of each, s\n"
    "stages = 4\n"
    "mixing = 0.8\n"
    "\n"
    "[electrode]\n"
    "; E = offset + e0 + slope * log10(background + concentration), mV and mV per decade;\n"
    "; without slope, Nernst's at the temperature (degrees Celsius) and the ion's charge;\n"
    "; e0 = 354.96 puts the carrier at 0 mV, for an anion (charge = -1) e0 = -354.96\n"
    "e0 = 354.96\n"
    "; slope = 59.16\n"
    "temperature = 25\n"
    "charge = 1\n"
    "; the carrier's potential is moved by offset, mV\n"
    "offset = 0\n"
    "; the electrode follows with a first-order response time, s\n"
    "response = 0.5\n"
    "; noise, mV rms of the recorded points (correlated over 10 s), drift, mV per\n"
    "; minute, and its random wander, mV per square root of a minute\n"
    "noise = 0.1\n"
    "drift = 0.2\n"
    "wander = 0.05\n"
    "\n"
    "[meter]\n"
    "; time of one reading, ms (0.1 to 1000)\n"
    "conversion = 1\n"
    "\n"
    "[modules]\n"
    "; present or absent\n"
    "potential_meter = present\n"
    "timer = present\n"
    "valve_controller = present\n";

enum class Kind { Real, Whole, Presence };

// Only the member pointer that belongs to kind is set, and Apply and RestoreDefault follow it
// unchecked, so rows are built with the three helpers below. Section and name must be lower case,
// as those of the lines are when they are compared.
struct Key {
  const char* section;
  const char* name;
  std::uint16_t module;
  Kind kind;
  double low;
  double high;
  // False where 0 would break the arithmetic: the background goes into a logarithm and the mixing
  // time is a divisor.
  bool lowIncluded;
  double SimulationSettings::*real = nullptr;
  int SimulationSettings::*whole = nullptr;
  bool SimulationSettings::*presence = nullptr;
};

constexpr Key Real(const char* s, const char* n, std::uint16_t m, double lo, double hi, bool loIn,
                   double SimulationSettings::*p) {
  return Key{s, n, m, Kind::Real, lo, hi, loIn, p, nullptr, nullptr};
}
constexpr Key Whole(const char* s, const char* n, std::uint16_t m, int lo, int hi, int SimulationSettings::*p) {
  return Key{s, n, m, Kind::Whole, double(lo), double(hi), true, nullptr, p, nullptr};
}
constexpr Key Presence(const char* n, std::uint16_t m, bool SimulationSettings::*p) {
  return Key{"modules", n, m, Kind::Presence, 0, 0, true, nullptr, nullptr, p};
}

using S = SimulationSettings;
constexpr std::uint16_t kMeter = PotentialMeterModule;
// A new setting needs a row here, or its line is not used. The valve's range keeps the mask shift
// within eight bits, and a response of 0 is allowed because the device treats it apart. The
// charge's range lets 0 through; Apply turns it away. The move row is also what makes [tray] a
// known section.
const Key kKeys[] = {
    Whole("sample", "valve", ValveControllerModule, 1, 8, &S::sampleValve),
    Real("sample", "concentration", kMeter, 0.0, 1000.0, true, &S::concentration),
    Real("sample", "background", kMeter, 0.0, 1000.0, false, &S::background),
    Real("line", "delay", kMeter, 0.0, 600.0, true, &S::delay),
    Whole("line", "stages", kMeter, 1, 50, &S::stages),
    Real("line", "mixing", kMeter, 0.0, 600.0, false, &S::mixing),
    Real("electrode", "e0", kMeter, -10000.0, 10000.0, true, &S::e0),
    Real("electrode", "slope", kMeter, -1000.0, 1000.0, true, &S::slope),
    Real("electrode", "noise", kMeter, 0.0, 10000.0, true, &S::noise),
    Real("electrode", "drift", kMeter, -10000.0, 10000.0, true, &S::drift),
    Real("electrode", "temperature", kMeter, -50.0, 150.0, true, &S::temperature),
    Whole("electrode", "charge", kMeter, -4, 4, &S::charge),
    Real("electrode", "wander", kMeter, 0.0, 1000.0, true, &S::wander),
    Real("electrode", "response", kMeter, 0.0, 600.0, true, &S::response),
    Real("electrode", "offset", kMeter, -10000.0, 10000.0, true, &S::offset),
    Real("meter", "conversion", kMeter, 0.1, 1000.0, true, &S::conversion),
    Presence("potential_meter", PotentialMeterModule, &S::potentialMeter),
    Presence("timer", TimerModule, &S::timer),
    Presence("valve_controller", ValveControllerModule, &S::valveController),
    Real("tray", "move", SampleChangerModule, 0.0, 600.0, true, &S::moveTime),
};

// The largest number a changer write can carry, as its value is one byte; 0 is the place before
// the first move.
constexpr int kTrayPositions = 255;

// A tray position's line "position = concentration"; false when name is not a position.
// A position with a concentration that cannot be used is left out, with why.
bool ApplyTrayPosition(const std::string& name, std::string_view text, SimulationSettings& settings, bool& usable,
                       std::string& reason) {
  // The whole name has to be a number: "12" is a position, while "move" and "12a" return false and
  // are looked up as keys.
  int position = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), position);
  if (name.empty() || error != std::errc() || end != name.data() + name.size()) return false;
  // 0, -3 and 256 are numbers, so they are refused as positions rather than reported as unknown
  // keys.
  if (position < 1 || position > kTrayPositions) {
    usable = false;
    reason = "a position from 1 to " + std::to_string(kTrayPositions);
    return true;
  }
  const std::optional<double> value = SettingsNumberIn(text, 0.0, 1000.0, true, false, reason);
  usable = value.has_value();
  if (usable) {
    settings.tray[position] = *value;
  } else {
    // A bad line also removes an earlier good one for the same position, which then draws
    // [sample]'s concentration.
    settings.tray.erase(position);
  }
  return true;
}

// Sets the key from its text; false, with why, when the text cannot be used.
bool Apply(const Key& key, std::string_view text, SimulationSettings& settings, std::string& reason) {
  if (key.kind == Kind::Presence) {
    const std::string word = LowerSettingsText(text);
    if (word != "present" && word != "absent") {
      reason = "present or absent";
      return false;
    }
    settings.*key.presence = word == "present";
    return true;
  }
  const std::optional<double> value =
      SettingsNumberIn(text, key.low, key.high, key.lowIncluded, key.kind == Kind::Whole, reason);
  if (!value) return false;
  // The value was already checked to be whole and within the row's small range, so the cast loses
  // nothing.
  if (key.kind == Kind::Whole)
    settings.*key.whole = static_cast<int>(*value);
  else
    settings.*key.real = *value;
  if (key.real == &SimulationSettings::slope) settings.slopeGiven = true;
  // Nernst's slope divides by the charge. By now the 0 is stored, so a false return obliges the
  // caller to restore the default.
  if (key.whole == &SimulationSettings::charge && settings.charge == 0) {
    reason = "a charge of 0 has no Nernstian slope";
    return false;
  }
  return true;
}

void RestoreDefault(const Key& key, SimulationSettings& settings) {
  static const SimulationSettings defaults;
  switch (key.kind) {
    case Kind::Real:
      settings.*key.real = defaults.*key.real;
      // Otherwise "slope = 50" followed by a bad slope line would leave the fixed 59.16 in force
      // instead of the slope from temperature and charge.
      if (key.real == &SimulationSettings::slope) settings.slopeGiven = false;
      break;
    case Kind::Whole:
      settings.*key.whole = defaults.*key.whole;
      break;
    case Kind::Presence:
      settings.*key.presence = defaults.*key.presence;
      break;
  }
}

}  // namespace

std::string_view DefaultSimulationSettingsText() { return kDefaultText; }

// At 25 degrees Nernst's slope is about 59.16 for a charge of 1 and 29.58 for 2; a negative charge
// turns the sign.
double ElectrodeSlope(const SimulationSettings& settings) {
  return settings.slopeGiven ? settings.slope : NernstSlope(settings.temperature, settings.charge);
}

ParsedSimulationSettings ParseSimulationSettings(std::string_view text) {
  ParsedSimulationSettings parsed;
  // Each problem once, found by hashing, so that a long damaged file (each of its lines
  // a problem) is read in linear time; only the first few are kept by name.
  std::unordered_set<std::string> seen;
  SettingsFaults faults;
  const auto keep = [&](std::uint16_t module, auto&& name) {
    std::vector<std::string>& list = parsed.problems[module];
    if (list.size() < kNamedProblemsPerModule) {
      list.push_back(name());
    } else {
      ++parsed.unnamedProblems[module];
    }
  };
  const auto problem = [&](std::uint16_t module, std::string what) {
    if (!seen.insert(std::to_string(module) + ' ' + what).second) return;
    keep(module, [&] { return std::move(what); });
  };
  // A line is named by its number, which no other problem has: nothing to look up, and
  // past the named few not even a name to make.
  const auto lineProblem = [&](std::size_t number) {
    keep(PotentialMeterModule, [number] { return "line " + std::to_string(number); });
  };
  std::string section;
  ForEachSettingsLine(text, [&](const SettingsLine& line) {
    switch (line.kind) {
      case SettingsLine::Kind::Malformed:
        lineProblem(line.number);
        faults.Add(line.number, "", line.value, "not a [section] or a line key = value");
        return;
      case SettingsLine::Kind::Section: {
        section = line.section;
        const bool known =
            std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return section == k.section; });
        if (!known) {
          problem(PotentialMeterModule, "[" + section + "]");
          faults.Add(line.number, "[" + section + "]", "", "no such section; its lines are not used");
        }
        return;
      }
      case SettingsLine::Kind::Entry:
        break;
    }
    bool usable = true;
    std::string trayReason;
    if (section == "tray" && ApplyTrayPosition(line.key, line.value, parsed.settings, usable, trayReason)) {
      if (!usable) {
        problem(SampleChangerModule, "position " + line.key);
        faults.Add(line.number, line.key, line.value, trayReason + "; the position is left out");
      } else if (line.firstLine) {
        faults.Add(line.number, line.key, line.value, RepeatedKeyReason(line));
      }
      return;
    }
    const Key* key = nullptr;
    bool sectionKnown = false;
    for (const Key& k : kKeys) {
      sectionKnown = sectionKnown || section == k.section;
      if (section == k.section && line.key == k.name) key = &k;
    }
    if (!key) {
      // Keys of an unknown section were reported with their section.
      if (sectionKnown || section.empty()) {
        if (line.key.empty()) {
          lineProblem(line.number);
        } else {
          problem(PotentialMeterModule, line.key);
        }
        faults.Add(line.number, line.key, line.value,
                   section.empty() ? "a key before the first [section]" : "no such key in [" + section + "]");
      }
      return;
    }
    std::string reason;
    if (!Apply(*key, line.value, parsed.settings, reason)) {
      // The default, not an earlier good line, stands for a bad value.
      RestoreDefault(*key, parsed.settings);
      problem(key->module, key->name);
      faults.Add(line.number, key->name, line.value, reason + "; the default is used");
    } else if (line.firstLine) {
      faults.Add(line.number, key->name, line.value, RepeatedKeyReason(line));
    }
  });
  parsed.complaint = faults.First();
  return parsed;
}

}  // namespace marvane
