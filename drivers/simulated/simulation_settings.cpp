#include "drivers/simulated/simulation_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "device/device_library.h"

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
    "; E = e0 + slope * log10(background + concentration), mV and mV per decade\n"
    "e0 = 354.96\n"
    "slope = 59.16\n"
    "; white noise, mV rms, and drift, mV per minute\n"
    "noise = 0.1\n"
    "drift = 0.2\n"
    "\n"
    "[meter]\n"
    "; time of one reading, ms (0.1 to 1000)\n"
    "conversion = 1\n"
    "\n"
    "[modules]\n"
    "; present or absent\n"
    "potential_meter = present\n"
    "timer = present\n"
    "valve_controller = present\n"
    "\n"
    "[tray]\n"
    "; the sample changer: \"position = concentration\" (mol/L) for each position from 1 to\n"
    "; 255, e.g. 1 = 0.00001; without a position there is no changer, and Marvane asks for\n"
    "; each solution of a sequence to be put in place\n"
    "; time of one move, s\n"
    "move = 2\n";

enum class Kind { Real, Whole, Presence };

struct Key {
  const char* section;
  const char* name;
  std::uint16_t module;
  Kind kind;
  double low;
  double high;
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
    Real("meter", "conversion", kMeter, 0.1, 1000.0, true, &S::conversion),
    Presence("potential_meter", PotentialMeterModule, &S::potentialMeter),
    Presence("timer", TimerModule, &S::timer),
    Presence("valve_controller", ValveControllerModule, &S::valveController),
    Real("tray", "move", SampleChangerModule, 0.0, 600.0, true, &S::moveTime),
};

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::optional<double> Number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

constexpr int kTrayPositions = 255;

// A tray position's line "position = concentration"; false when name is not a position.
// A position with a concentration that cannot be used is left out and named.
bool ApplyTrayPosition(const std::string& name, std::string_view text, SimulationSettings& settings, bool& usable) {
  int position = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), position);
  if (name.empty() || error != std::errc() || end != name.data() + name.size()) return false;
  const std::optional<double> value = Number(text);
  usable = position >= 1 && position <= kTrayPositions && value && *value >= 0.0 && *value <= 1000.0;
  if (usable) {
    settings.tray[position] = *value;
  } else if (position >= 1 && position <= kTrayPositions) {
    settings.tray.erase(position);
  }
  return true;
}

// Sets the key from its text; false when the text cannot be used.
bool Apply(const Key& key, std::string_view text, SimulationSettings& settings) {
  if (key.kind == Kind::Presence) {
    const std::string word = Lower(text);
    if (word != "present" && word != "absent") return false;
    settings.*key.presence = word == "present";
    return true;
  }
  const std::optional<double> value = Number(text);
  if (!value) return false;
  const bool aboveLow = key.lowIncluded ? *value >= key.low : *value > key.low;
  if (!aboveLow || *value > key.high) return false;
  if (key.kind == Kind::Whole) {
    if (*value != std::floor(*value)) return false;
    settings.*key.whole = static_cast<int>(*value);
  } else {
    settings.*key.real = *value;
  }
  return true;
}

void RestoreDefault(const Key& key, SimulationSettings& settings) {
  static const SimulationSettings defaults;
  switch (key.kind) {
    case Kind::Real:
      settings.*key.real = defaults.*key.real;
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

ParsedSimulationSettings ParseSimulationSettings(std::string_view text) {
  ParsedSimulationSettings parsed;
  // Each problem once, found by hashing, so that a long damaged file (each of its lines
  // a problem) is read in linear time; only the first few are kept by name.
  std::unordered_set<std::string> seen;
  const auto problem = [&](std::uint16_t module, std::string what) {
    if (!seen.insert(std::to_string(module) + ' ' + what).second) return;
    std::vector<std::string>& list = parsed.problems[module];
    if (list.size() < kNamedProblemsPerModule) {
      list.push_back(std::move(what));
    } else {
      ++parsed.unnamedProblems[module];
    }
  };
  std::string section;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // A comment runs from ; or # to the end of the line.
    line = Trim(line.substr(0, line.find_first_of(";#")));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        problem(PotentialMeterModule, "line " + std::to_string(lineNumber));
        continue;
      }
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      const bool known =
          std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return section == k.section; });
      if (!known) problem(PotentialMeterModule, "[" + section + "]");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem(PotentialMeterModule, "line " + std::to_string(lineNumber));
      continue;
    }
    const std::string name = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    bool usable = true;
    if (section == "tray" && ApplyTrayPosition(name, value, parsed.settings, usable)) {
      if (!usable) problem(SampleChangerModule, "position " + name);
      continue;
    }
    const Key* key = nullptr;
    bool sectionKnown = false;
    for (const Key& k : kKeys) {
      sectionKnown = sectionKnown || section == k.section;
      if (section == k.section && name == k.name) key = &k;
    }
    if (!key) {
      // Keys of an unknown section were reported with their section.
      if (sectionKnown || section.empty())
        problem(PotentialMeterModule, name.empty() ? "line " + std::to_string(lineNumber) : name);
      continue;
    }
    if (!Apply(*key, value, parsed.settings)) {
      // The default, not an earlier good line, stands for a bad value.
      RestoreDefault(*key, parsed.settings);
      problem(key->module, key->name);
    }
  }
  return parsed;
}

}  // namespace marvane
