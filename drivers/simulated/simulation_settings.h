#pragma once
// The settings of the simulated line, kept in "rtqdev.ini" in the working folder: INI
// text with comments, CR LF or LF line ends (Hardware calibration writes CR LF).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/settings_complaint.h"

namespace marvane {

struct SimulationSettings {
  // [sample]
  int sampleValve = 2;          // valve whose opening lets the sample in (1 to 8)
  double concentration = 5e-4;  // of the sample, mol/L
  double background = 1e-6;     // of the carrier, as the electrode sees it, mol/L
  // [line]
  double delay = 3.0;   // transport delay from the valve to the electrode, s
  int stages = 4;       // mixing stages in series
  double mixing = 0.8;  // time constant of each stage, s
  // [electrode]
  double e0 = 354.96;    // mV; with the slope, 0 mV at the background
  double slope = 59.16;  // mV per decade, when slopeGiven; else Nernst's at temperature and charge
  bool slopeGiven = false;
  double temperature = 25.0;  // degrees Celsius
  int charge = 1;             // of the ion, signed
  double noise = 0.1;         // mV rms of the recorded points (correlated over kNoiseCorrelationMs)
  double drift = 0.2;         // mV per minute, the linear part
  double wander = 0.05;       // mV per square root of a minute: the random walk on the drift
  double response = 0.5;      // s, the electrode's first-order time constant
  double offset = 0.0;        // mV added to every potential: where the carrier sits
  // [meter]
  double conversion = 1.0;  // ms per reading
  // [modules]
  bool potentialMeter = true;
  bool timer = true;
  bool valveController = true;
  // [tray]: the sample changer (module 26), present when a position is listed. The
  // concentration of the solution at each position, mol/L; the sample valve draws the
  // solution of the changer's position, or [sample]'s before the first move and at a
  // position the tray does not list.
  std::map<int, double> tray;
  double moveTime = 2.0;  // s, one move of the changer

  friend bool operator==(const SimulationSettings&, const SimulationSettings&) = default;
};

// At most this many problems of a module are named; the others are counted.
inline constexpr std::size_t kNamedProblemsPerModule = 5;

struct ParsedSimulationSettings {
  SimulationSettings settings;
  // What could not be used, by the module code it belongs to, each once and in the order
  // found: key names ("slope"), unknown sections ("[foo]") and lines that are not
  // "key = value" ("line 7"). At most kNamedProblemsPerModule of a module are named.
  std::map<std::uint16_t, std::vector<std::string>> problems;
  // How many more different problems a module had than it names.
  std::map<std::uint16_t, std::size_t> unnamedProblems;
  // The first of them whole (line, key, value, reason), for the operator.
  std::optional<SettingsComplaint> complaint;
};

// The electrode's noise is correlated over this time (an Ornstein-Uhlenbeck process), far
// longer than the period of a point: the points' rms is the noise setting whatever the
// period and the conversion time (98 % of it at a period of 1 s).
inline constexpr double kNoiseCorrelationMs = 10000.0;

// The electrode's slope in mV per decade: the one set, else Nernst's at the temperature
// and charge.
double ElectrodeSlope(const SimulationSettings& settings);

// The settings of text; every value that is missing or cannot be used keeps its default,
// and each one that cannot be used is listed in problems.
ParsedSimulationSettings ParseSimulationSettings(std::string_view text);

// The commented file the simulation writes when the working folder has none.
std::string_view DefaultSimulationSettingsText();

}  // namespace marvane
