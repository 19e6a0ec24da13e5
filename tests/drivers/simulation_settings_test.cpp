#include "drivers/simulated/simulation_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "device/device_library.h"

namespace marvane {
namespace {

using Problems = std::map<std::uint16_t, std::vector<std::string>>;

// Puts a CR before every LF, so the input must have bare LF ends; text that already had CR LF
// would come out with two CRs.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(SimulationSettings, TheDefaultFileGivesTheDefaults) {
  const ParsedSimulationSettings parsed = ParseSimulationSettings(DefaultSimulationSettingsText());
  EXPECT_EQ(parsed.settings, SimulationSettings{});
  EXPECT_TRUE(parsed.problems.empty());
  // As Hardware calibration shows it (CR LF line ends) it fits its 2000 characters, and
  // no line is cut at 500, so saving it unchanged loses nothing.
  const std::string shown = WithCrLf(DefaultSimulationSettingsText());
  EXPECT_LE(shown.size(), 2000u);
  EXPECT_EQ(ParseSimulationSettings(shown).settings, SimulationSettings{});
  // The search finds each CR LF in turn: end - start is the line's length without its end
  // characters, and end + 2 steps over both of them to the next line.
  std::size_t longest = 0, start = 0;
  for (std::size_t end; (end = shown.find("\r\n", start)) != std::string::npos; start = end + 2) {
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 500u);
}

TEST(SimulationSettings, DefaultsMatchTheDesignOfTheLine) {
  const SimulationSettings s;
  EXPECT_EQ(s.sampleValve, 2);  // the valve that is open from 5 to 10 s in the default program
  // The carrier's background reads 0 mV: 354.96 + 59.16 × log10(1e-6) = 354.96 - 354.96.
  EXPECT_NEAR(s.e0 + s.slope * std::log10(s.background), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.slope, 59.16);
}

// One text mixes everything the syntax allows: names in any case, spaces or none around the equals
// sign, both comment signs, a leading plus, and LF next to CR LF. It also takes values on the edge
// of their ranges, such as 50 stages, a conversion of 0.1 and a delay of 0, which must be
// accepted.
TEST(SimulationSettings, ValuesAreTakenWithTheirSectionsCaseAndComments) {
  const std::string text =
      "[Sample]\n"
      "  VALVE=3 ; the third output\n"
      "concentration = 1e-2\n"
      "background = +2.5e-7   # comment\n"
      "[ELECTRODE]\r\n"
      "e0 = -12.5\r\n"
      "slope = -29.58\r\n"
      "noise = 0\n"
      "drift=-0.5\n"
      "[line]\n"
      "delay = 0\n"
      "stages = 50\n"
      "mixing = 0.25\n"
      "[meter]\n"
      "conversion = 0.1\n"
      "[modules]\n"
      "timer = ABSENT\n"
      "valve_controller = Absent\n"
      "potential_meter = present";  // no final line end
  const ParsedSimulationSettings parsed = ParseSimulationSettings(text);
  EXPECT_TRUE(parsed.problems.empty());
  const SimulationSettings& s = parsed.settings;
  EXPECT_EQ(s.sampleValve, 3);
  EXPECT_DOUBLE_EQ(s.concentration, 0.01);
  EXPECT_DOUBLE_EQ(s.background, 2.5e-7);
  EXPECT_DOUBLE_EQ(s.e0, -12.5);
  EXPECT_DOUBLE_EQ(s.slope, -29.58);
  EXPECT_DOUBLE_EQ(s.noise, 0.0);
  EXPECT_DOUBLE_EQ(s.drift, -0.5);
  EXPECT_DOUBLE_EQ(s.delay, 0.0);
  EXPECT_EQ(s.stages, 50);
  EXPECT_DOUBLE_EQ(s.mixing, 0.25);
  EXPECT_DOUBLE_EQ(s.conversion, 0.1);
  EXPECT_FALSE(s.timer);
  EXPECT_FALSE(s.valveController);
  EXPECT_TRUE(s.potentialMeter);
}

TEST(SimulationSettings, ABadValueKeepsItsDefaultAndIsNamedForItsModule) {
  struct Case {
    const char* text;
    const char* key;
    std::uint16_t module;
  };
  // Several cases sit just outside a range: valve 0 and 9 around 1 to 8, stages 0 and 51 around 1
  // to 50. The module is the one whose text will name the fault, and it does not follow from the
  // section: in [sample], valve belongs to the valve controller but concentration to the potential
  // meter.
  const Case cases[] = {
      {"[sample]\nvalve = 0", "valve", ValveControllerModule},
      {"[sample]\nvalve = 9", "valve", ValveControllerModule},
      {"[sample]\nvalve = 2.5", "valve", ValveControllerModule},
      {"[sample]\nconcentration = -1e-3", "concentration", PotentialMeterModule},
      {"[sample]\nbackground = 0", "background", PotentialMeterModule},
      {"[line]\nstages = 0", "stages", PotentialMeterModule},
      {"[line]\nstages = 51", "stages", PotentialMeterModule},
      {"[line]\nmixing = 0", "mixing", PotentialMeterModule},
      {"[line]\ndelay = -1", "delay", PotentialMeterModule},
      {"[electrode]\nslope = steep", "slope", PotentialMeterModule},
      {"[electrode]\nslope =", "slope", PotentialMeterModule},
      {"[electrode]\ne0 = inf", "e0", PotentialMeterModule},
      {"[electrode]\ne0 = nan", "e0", PotentialMeterModule},
      {"[electrode]\ne0 = 1 mV", "e0", PotentialMeterModule},
      {"[electrode]\nnoise = -0.1", "noise", PotentialMeterModule},
      {"[meter]\nconversion = 0.05", "conversion", PotentialMeterModule},
      {"[meter]\nconversion = 1001", "conversion", PotentialMeterModule},
      {"[modules]\ntimer = maybe", "timer", TimerModule},
      {"[modules]\nvalve_controller = yes", "valve_controller", ValveControllerModule},
      {"[modules]\npotential_meter = 1", "potential_meter", PotentialMeterModule},
  };
  for (const Case& c : cases) {
    const ParsedSimulationSettings parsed = ParseSimulationSettings(c.text);
    // Comparing the whole struct also shows that the bad line changed no other setting.
    EXPECT_EQ(parsed.settings, SimulationSettings{}) << c.text;
    EXPECT_EQ(parsed.problems, (Problems{{c.module, {c.key}}})) << c.text;
  }
}

// The later line decides, even when it is bad: the result is the default 59.16, not the 30 read
// just before.
TEST(SimulationSettings, ABadValueAfterAGoodOneGivesTheDefault) {
  const ParsedSimulationSettings parsed = ParseSimulationSettings("[electrode]\nslope = 30\nslope = x\n");
  EXPECT_DOUBLE_EQ(parsed.settings.slope, 59.16);
  EXPECT_EQ(parsed.problems, (Problems{{PotentialMeterModule, {"slope"}}}));
}

// Faults that belong to no particular module are filed under the potential meter. A line with a
// key is named by that key, and one without by its number, counted from 1.
TEST(SimulationSettings, UnknownKeysSectionsAndLinesAreNamed) {
  const ParsedSimulationSettings parsed = ParseSimulationSettings(
      "stray = 1\n"  // before any section
      "[electrode]\n"
      "slop = 30\n"        // a mistyped key
      "just some words\n"  // line 4
      "[meter\n"           // line 5
      "= 5\n");            // line 6: no key
  EXPECT_EQ(parsed.settings, SimulationSettings{});
  EXPECT_EQ(parsed.problems, (Problems{{PotentialMeterModule, {"stray", "slop", "line 4", "line 5", "line 6"}}}));
  EXPECT_TRUE(parsed.unnamedProblems.empty());
  // An unknown section is named once; its keys are not named one by one.
  const ParsedSimulationSettings pump = ParseSimulationSettings("[pump]\nrate = 1\nspeed = 2\n");
  EXPECT_EQ(pump.problems, (Problems{{PotentialMeterModule, {"[pump]"}}}));
}

// A long damaged file: every problem is counted once, the first few of a module are
// named in the order found, and the rest only counted.
TEST(SimulationSettings, ALongDamagedFileNamesAFewProblemsAndCountsTheRest) {
  std::string text = "[electrode]\n";
  // Six bad lines, 2 to 7, but one problem: a key is named once however often it fails.
  for (int i = 0; i < 3; ++i) text += "slope = x\nslope = y\n";  // one problem, many times
  for (int i = 0; i < 100000; ++i) text += "bad\n";              // lines 8 to 100007
  text += "[sample]\nvalve = 9\nvalve = 0\n";                    // another module's one problem
  const ParsedSimulationSettings parsed = ParseSimulationSettings(text);
  EXPECT_EQ(parsed.problems, (Problems{{PotentialMeterModule, {"slope", "line 8", "line 9", "line 10", "line 11"}},
                                       {ValveControllerModule, {"valve"}}}));
  // Of the 100000 bad lines, four are named after slope, which makes five names for the module,
  // and 100000 - 4 = 99996 are only counted. The valve controller has its own allowance and
  // nothing left over, so it has no entry here.
  EXPECT_EQ(parsed.unnamedProblems, (std::map<std::uint16_t, std::size_t>{{PotentialMeterModule, 99996}}));
  EXPECT_EQ(parsed.settings, SimulationSettings{});
}

// The operator is told the first fault whole: its line, key, value and why.
TEST(SimulationSettings, TheFirstFaultIsToldWithItsLineKeyValueAndReason) {
  struct Case {
    const char* text;
    SettingsComplaint complaint;
  };
  const Case cases[] = {
      {"[sample]\nconcentration = 0,00005\n",
       {2, "concentration", "0,00005", "a number is written with a decimal point, not a comma; the default is used"}},
      {"[sample]\r\n\r\nconcentration = 5e-5 mol/L\r\n",
       {3, "concentration", "5e-5 mol/L", "not a number; the default is used"}},
      {"[sample]\nvalve = 9", {2, "valve", "9", "not from 1 to 8; the default is used"}},
      {"[sample]\nvalve = 2.5", {2, "valve", "2.5", "not a whole number; the default is used"}},
      {"[sample]\nbackground = 0", {2, "background", "0", "not above 0 up to 1000; the default is used"}},
      {"[meter]\nconversion = 0.05", {2, "conversion", "0.05", "not from 0.1 to 1000; the default is used"}},
      {"[electrode]\ne0 = 1e999", {2, "e0", "1e999", "a number too large or too small to hold; the default is used"}},
      {"[electrode]\nslope =", {2, "slope", "", "a number is missing; the default is used"}},
      {"[modules]\ntimer = yes", {2, "timer", "yes", "present or absent; the default is used"}},
      {"stray = 1", {1, "stray", "1", "a key before the first [section]"}},
      {"[electrode]\nslop = 30 ; typo", {2, "slop", "30", "no such key in [electrode]"}},
      {"[pump]\nrate = 1", {1, "[pump]", "", "no such section; its lines are not used"}},
      {"[line]\njust words", {2, "", "just words", "not a [section] or a line key = value"}},
      // A key given twice in a section, even one that stands twice: the later line is used,
      // and told, since the operator may have meant the first.
      {"[sample]\nconcentration = 1e-4\nbackground = 1e-6\nconcentration = 2e-4\n",
       {4, "concentration", "2e-4", "the key is given twice in [sample], first on line 2; this later line is used"}},
      {"[line]\ndelay = 2\n[sample]\nvalve = 2\n[line]\ndelay = 4 ; again\n",
       {6, "delay", "4", "the key is given twice in [line], first on line 2; this later line is used"}},
      {"[tray]\n1 = 1e-4\n2 = 1e-3\n1 = 1e-5\n",
       {4, "1", "1e-5", "the key is given twice in [tray], first on line 2; this later line is used"}},
      // Two more faults after the first.
      {"[sample]\nvalve = x\nvalve = y\n[x]\n", {2, "valve", "x", "not a number; the default is used", 2}},
  };
  for (const Case& c : cases) {
    const ParsedSimulationSettings parsed = ParseSimulationSettings(c.text);
    ASSERT_TRUE(parsed.complaint) << c.text;
    EXPECT_EQ(*parsed.complaint, c.complaint) << c.text;
  }
  EXPECT_FALSE(ParseSimulationSettings(DefaultSimulationSettingsText()).complaint);
  EXPECT_FALSE(ParseSimulationSettings("[sample]\nconcentration = +0.00005 ; mol/L\n").complaint);
  // The same key in two sections is two keys.
  EXPECT_FALSE(ParseSimulationSettings("[sample]\nvalve = 2\n[tray]\nmove = 2\n[line]\ndelay = 2\n").complaint);
  EXPECT_EQ(ParseSimulationSettings("[sample]\nconcentration = 1e-4\nconcentration = 2e-4\n").settings.concentration,
            2e-4);
}

TEST(SimulationSettings, AnyTextGivesSettingsWithinTheirLimits) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "[]=;#\r\n \t0123456789.e-+abcdefghijklmnopqrstuvwxyz_\x01\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // From 0 to 399 characters, so an empty text can occur too.
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // Give the random text real sections and keys to hit now and then.
    if (round % 3 == 0) text = "[electrode]\nslope=" + text + "\n[line]\nstages=" + text;
    const SimulationSettings s = ParseSimulationSettings(text).settings;
    EXPECT_TRUE(s.sampleValve >= 1 && s.sampleValve <= 8);
    EXPECT_TRUE(s.stages >= 1 && s.stages <= 50);
    EXPECT_GT(s.background, 0.0);
    EXPECT_GT(s.mixing, 0.0);
    EXPECT_GE(s.conversion, 0.1);
    // A slope or e0 that is infinite or not a number would spread into any potential computed from
    // it.
    EXPECT_TRUE(std::isfinite(s.e0) && std::isfinite(s.slope) && std::isfinite(s.drift));
  }
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// The keys are position numbers, here with both ends of the range, 1 and 255. A concentration of 0
// is a valid solution, unlike a background of 0.
TEST(SimulationSettings, TheTrayListsAConcentrationPerPositionAndAMoveTime) {
  const ParsedSimulationSettings parsed =
      ParseSimulationSettings("[tray]\n1 = 1e-5\n2 = 0.0001 ; a comment\n255 = 0\nmove = 0.5\n");
  EXPECT_EQ(parsed.settings.tray, (std::map<int, double>{{1, 1e-5}, {2, 1e-4}, {255, 0.0}}));
  EXPECT_EQ(parsed.settings.moveTime, 0.5);
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_TRUE(SimulationSettings{}.tray.empty());  // no changer unless positions are listed
}

// Position 1 is first stored and then removed by its later bad line, so the tray ends empty. A bad
// move time keeps its default instead.
TEST(SimulationSettings, ABadTrayLineIsLeftOutAndNamedForTheChanger) {
  const ParsedSimulationSettings parsed =
      ParseSimulationSettings("[tray]\n1 = 1e-5\n0 = 1e-4\n256 = 1\n3 = much\n1 = -1\nmove = -2\nspeed = 3\n");
  EXPECT_TRUE(parsed.settings.tray.empty());  // 1 given again with a bad value
  EXPECT_EQ(parsed.settings.moveTime, SimulationSettings{}.moveTime);
  // Names follow the order in which the faults were found, so position 1 comes after position 3.
  // The five names just fill what one module may have, as the long damaged file shows; a sixth
  // changer fault would only be counted. The unknown key speed goes to the potential meter, though
  // it stands in [tray].
  const Problems expected{{SampleChangerModule, {"position 0", "position 256", "position 3", "position 1", "move"}},
                          {PotentialMeterModule, {"speed"}}};
  EXPECT_EQ(parsed.problems, expected);
}

}  // namespace
}  // namespace marvane
