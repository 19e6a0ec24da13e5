#include "drivers/simulated/simulated_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "device/reading_loop.h"
#include "fake_clock.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::FakeClock;
using test::TempFolder;

// No noise, no drift or wander, an instant response and the slope set: every reading is
// the curve itself.
constexpr const char* kQuiet = "[electrode]\nslope = 59.16\nnoise = 0\ndrift = 0\nwander = 0\nresponse = 0\n";

// The electrode's answer to concentration c with the default e0, slope and background.
double Nernst(double c) { return (354.96 + 59.16 * std::log10(1e-6 + c)) / 1000.0; }

std::string ReadText(const std::filesystem::path& p) {
  const std::vector<std::uint8_t> bytes = test::ReadAll(p);
  return std::string(bytes.begin(), bytes.end());
}

// A simulated line in a folder of its own, on a fake clock that starts at 0.
struct Line {
  explicit Line(std::optional<std::string> settings = kQuiet, const std::filesystem::path& claimFolder = {}) {
    if (settings) std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << *settings;
    device = std::make_unique<SimulatedDevice>(
        work.path(), SimulatedDeviceOptions{&clock, claimFolder.empty() ? claims.path() : claimFolder, {}, 1});
  }
  // The reading whose conversion ends at atMs.
  double ReadAt(double atMs) {
    clock.Set(atMs - device->Settings().conversion);
    device->DevWriteValue(PotentialMeterModule, kStartReading);
    return device->DevReadValue(PotentialMeterModule);
  }
  void Valves(double atMs, std::uint8_t mask) {
    clock.Set(atMs);
    device->DevWriteValue(ValveControllerModule, mask);
  }
  TempFolder work;
  TempFolder claims;
  FakeClock clock{0.0};
  std::unique_ptr<SimulatedDevice> device;
};

TEST(SimulatedDevice, WritesItsCommentedDefaultFileWhenTheFolderHasNone) {
  Line line(std::nullopt);
  EXPECT_EQ(ReadText(line.work.path() / "rtqdev.ini"), DefaultSimulationSettingsText());
  // Written whole and renamed into place: nothing else is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(line.work.path())) files += entry.exists();
  EXPECT_EQ(files, 1);
  EXPECT_EQ(line.device->Settings(), SimulationSettings{});
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 20.0), "Simulated meter");
}

TEST(SimulatedDevice, AnExistingFileIsReadAndLeftAsItIs) {
  const std::string text = "; mine\r\n[electrode]\r\nslope = 29.58\r\n";
  Line line(text);
  EXPECT_DOUBLE_EQ(line.device->Settings().slope, 29.58);
  EXPECT_EQ(ReadText(line.work.path() / "rtqdev.ini"), text);
}

// A settings file named in another case is read, and no second file is made beside it.
TEST(SimulatedDevice, ASettingsFileNamedInAnotherCaseIsRead) {
  TempFolder work, claims;
  FakeClock clock{0.0};
  std::ofstream(work.path() / "RtqDev.INI", std::ios::binary) << "[electrode]\nslope = 29.58\n";
  SimulatedDevice device(work.path(), SimulatedDeviceOptions{&clock, claims.path(), {}, 1});
  EXPECT_DOUBLE_EQ(device.Settings().slope, 29.58);
  EXPECT_FALSE(std::filesystem::exists(work.path() / "rtqdev.ini"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1);
}

TEST(SimulatedDevice, ModulesAnswerReadyAndNameThemselves) {
  Line line;
  SimulatedDevice& device = *line.device;
  struct Row {
    std::uint16_t module;
    const char* text;
  };
  for (const Row& r : {Row{20, "Simulated meter"}, Row{24, "Simulated timer"}, Row{25, "Simulated valves"}}) {
    EXPECT_EQ(device.DevQuery(r.module, kReadinessRequest), kReadyAnswer) << r.module;
    EXPECT_EQ(device.DevQuery(r.module, 4.0), 0.0) << r.module;  // only request 5 asks for readiness
    EXPECT_EQ(device.DevGetInfo(kModuleTextSelector, r.module), r.text);
  }
  EXPECT_EQ(device.DevQuery(21, kReadinessRequest), 0.0);
  EXPECT_EQ(device.DevGetInfo(kModuleTextSelector, 21.0), "");
  EXPECT_EQ(device.DevGetInfo(3, 20.0), "");
}

TEST(SimulatedDevice, AnAbsentModuleIsNotReady) {
  struct Case {
    const char* key;
    std::uint16_t module;
    const char* text;
  };
  const Case cases[] = {{"potential_meter", 20, "No potential meter"},
                        {"timer", 24, "No timer module"},
                        {"valve_controller", 25, "No valve controller"}};
  for (const Case& c : cases) {
    Line line(std::string(kQuiet) + "[modules]\n" + c.key + " = absent\n");
    EXPECT_EQ(line.device->DevQuery(c.module, kReadinessRequest), 0.0) << c.key;
    EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, c.module), c.text);
    for (std::uint16_t other : {PotentialMeterModule, TimerModule, ValveControllerModule}) {
      if (other != c.module) {
        EXPECT_EQ(line.device->DevQuery(other, kReadinessRequest), kReadyAnswer);
      }
    }
  }
  // Without a meter the readings are 0; without a valve controller the sample never flows.
  Line noMeter(std::string(kQuiet) + "[electrode]\ne0 = 500\n[modules]\npotential_meter = absent\n");
  EXPECT_EQ(noMeter.ReadAt(1000.0), 0.0);
  Line noValves(std::string(kQuiet) + "[modules]\nvalve_controller = absent\n");
  noValves.Valves(0.0, 2);
  EXPECT_NEAR(noValves.ReadAt(600000.0), 0.0, 1e-12);
}

TEST(SimulatedDevice, ABadValueIsNamedFirstInItsModulesText) {
  Line line(std::string(kQuiet) + "[electrode]\nslope = steep\nnoise = loud\n[sample]\nvalve = 9\n");
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 20.0),
            "Bad slope, noise in rtqdev.ini, defaults used; Simulated meter");
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 25.0),
            "Bad valve in rtqdev.ini, defaults used; Simulated valves");
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 24.0), "Simulated timer");
  EXPECT_DOUBLE_EQ(line.device->Settings().slope, 59.16);
  EXPECT_EQ(line.device->Settings().sampleValve, 2);
  // Still ready: a bad value does not stop the measurement.
  EXPECT_EQ(line.device->DevQuery(20, kReadinessRequest), kReadyAnswer);
}

TEST(SimulatedDevice, ASettingsFileThatCannotBeReadGivesTheDefaults) {
  Line line(std::nullopt);
  std::filesystem::remove(line.work.path() / "rtqdev.ini");
  std::filesystem::create_directory(line.work.path() / "rtqdev.ini");
  line.device->DevReload();
  EXPECT_EQ(line.device->Settings(), SimulationSettings{});
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 20.0).rfind("Cannot read rtqdev.ini", 0), 0u);

  SimulatedDevice nowhere(line.work.path() / "missing", SimulatedDeviceOptions{&line.clock, line.claims.path(), {}, 1});
  EXPECT_EQ(nowhere.Settings(), SimulationSettings{});
  EXPECT_EQ(nowhere.DevGetInfo(kModuleTextSelector, 20.0).rfind("Cannot write rtqdev.ini", 0), 0u);
}

TEST(SimulatedDevice, TheCarrierReadsTheBaselineAndALongSampleThePlateau) {
  Line line;
  EXPECT_NEAR(line.ReadAt(1000.0), 0.0, 1e-12);
  line.Valves(2000.0, 1);  // valve 1 is not the sample valve
  EXPECT_NEAR(line.ReadAt(60000.0), 0.0, 1e-12);
  line.Valves(60000.0, 3);  // valves 1 and 2
  // The whole line filled with the sample: 354.96 + 59.16 × log10(1e-6 + 5e-4) = 159.7224 mV.
  EXPECT_NEAR(line.ReadAt(600000.0), 0.1597224, 1e-7);
  line.Valves(600000.0, 1);
  EXPECT_NEAR(line.ReadAt(1200000.0), 0.0, 1e-12);
}

TEST(SimulatedDevice, TheSampleValveComesFromTheSettings) {
  Line line(std::string(kQuiet) + "[sample]\nvalve = 8\n");
  line.Valves(0.0, 0x7F);
  EXPECT_NEAR(line.ReadAt(600000.0), 0.0, 1e-12);
  line.Valves(600000.0, 0x80);
  EXPECT_NEAR(line.ReadAt(1200000.0), 0.1597224, 1e-7);
}

TEST(SimulatedDevice, TheSampleArrivesAfterTheDelayAndMixes) {
  Line line(std::string(kQuiet) + "[line]\ndelay = 3\nstages = 1\nmixing = 1\n");
  line.Valves(10000.0, 2);
  EXPECT_NEAR(line.ReadAt(12999.0), 0.0, 1e-12);
  EXPECT_NEAR(line.ReadAt(13000.0), 0.0, 1e-12);
  // One time constant after it arrived: c = 5e-4 × (1 - 1/e).
  EXPECT_NEAR(line.ReadAt(14000.0), Nernst(5e-4 * (1.0 - std::exp(-1.0))), 1e-12);  // 147.9676 mV
}

TEST(SimulatedDevice, ReadingsAtAnyPaceTraceTheSameCurve) {
  Line often, seldom;
  for (Line* line : {&often, &seldom}) {
    line->Valves(5000.0, 2);
    line->Valves(10000.0, 1);
  }
  std::vector<double> fine;
  for (int ms = 2; ms <= 30000; ++ms) fine.push_back(often.ReadAt(ms));
  for (int ms = 250; ms <= 30000; ms += 250) {
    EXPECT_NEAR(seldom.ReadAt(ms), fine[static_cast<std::size_t>(ms - 2)], 1e-12) << ms;
  }
}

TEST(SimulatedDevice, EachReadingTakesItsConversionTimeOnTheClock) {
  Line line(std::string(kQuiet) + "[meter]\nconversion = 2.5\n");
  line.clock.Set(100.0);
  line.device->DevWriteValue(PotentialMeterModule, kStartReading);
  line.device->DevReadValue(PotentialMeterModule);
  EXPECT_DOUBLE_EQ(line.clock.NowMs(), 102.5);
  // A reading asked for after its conversion has ended does not wait again.
  line.device->DevWriteValue(PotentialMeterModule, kStartReading);
  line.clock.Set(110.0);
  line.device->DevReadValue(PotentialMeterModule);
  EXPECT_DOUBLE_EQ(line.clock.NowMs(), 110.0);
  // A read without a start makes its own conversion.
  line.device->DevReadValue(PotentialMeterModule);
  EXPECT_DOUBLE_EQ(line.clock.NowMs(), 112.5);
  // A tick's reading loop of 800 ms thus makes 321 readings (the 321st ends at 802.5 ms).
  EXPECT_EQ(ReadPotential(*line.device, line.clock, 800).count, 321);
}

TEST(SimulatedDevice, TheInputRangeClipsThePotential) {
  Line line;
  EXPECT_DOUBLE_EQ(line.device->InputRange(), kDefaultInputRange);
  line.device->DevSetParameter(kInputRangeParameter, 0.1);
  line.Valves(0.0, 2);
  EXPECT_DOUBLE_EQ(line.ReadAt(600000.0), 0.1);  // 159.7 mV
  for (double ignored : {0.0, -1.0, std::nan("")}) {
    line.device->DevSetParameter(kInputRangeParameter, ignored);
    EXPECT_DOUBLE_EQ(line.device->InputRange(), 0.1);
  }
  line.device->DevSetParameter(kMeterSetupParameter, kMeterSetupValue);  // no effect on the range
  EXPECT_DOUBLE_EQ(line.device->InputRange(), 0.1);

  Line negative("[electrode]\nnoise = 0\ndrift = 0\nresponse = 0\ne0 = -500\n");
  negative.device->DevSetParameter(kInputRangeParameter, 0.3);
  EXPECT_DOUBLE_EQ(negative.ReadAt(1000.0), -0.3);  // -500 mV
}

TEST(SimulatedDevice, TheElectrodeDrifts) {
  Line line("[electrode]\nslope = 59.16\nnoise = 0\ndrift = 1\nwander = 0\n");
  EXPECT_NEAR(line.ReadAt(60000.0), 0.001, 1e-12);    // 1 mV after a minute
  EXPECT_NEAR(line.ReadAt(150000.0), 0.0025, 1e-12);  // 2.5 mV after 2.5 minutes
}

// The noise is that of the recorded points, each the mean of the readings of one period:
// the same rms at a period of 0.1 s and of 1 s, and at any pace of reading.
TEST(SimulatedDevice, TheNoiseIsTheRmsOfThePoints) {
  for (const double periodMs : {100.0, 1000.0}) {
    for (const double readingMs : {2.0, 10.0}) {
      Line line("[electrode]\nnoise = 0.1\ndrift = 0\nwander = 0\n");
      const int perPoint = static_cast<int>(periodMs / readingMs);
      const int points = static_cast<int>(4000000.0 / periodMs);  // 4000 s
      double sum = 0.0, squares = 0.0;
      double at = 0.0;
      for (int p = 0; p < points; ++p) {
        double point = 0.0;
        for (int r = 0; r < perPoint; ++r) point += line.ReadAt(at += readingMs) * 1000.0;  // mV
        point /= perPoint;
        sum += point;
        squares += point * point;
      }
      const double mean = sum / points;
      // 4000 s hold some 200 correlation times: the rms is known to about 5 %.
      EXPECT_NEAR(std::sqrt(squares / points - mean * mean), 0.1, 0.015) << periodMs << " " << readingMs;
    }
  }
}

TEST(SimulatedDevice, ReloadReadsTheFileAgain) {
  Line line;
  std::ofstream(line.work.path() / "rtqdev.ini", std::ios::binary) << kQuiet << "e0 = 454.96\r\n";
  EXPECT_NEAR(line.ReadAt(1000.0), 0.0, 1e-12);  // not before DevReload
  line.device->DevReload();
  EXPECT_NEAR(line.ReadAt(2000.0), 0.1, 1e-12);
  // A file removed meanwhile is written again with the defaults.
  std::filesystem::remove(line.work.path() / "rtqdev.ini");
  line.device->DevReload();
  EXPECT_EQ(ReadText(line.work.path() / "rtqdev.ini"), DefaultSimulationSettingsText());
  EXPECT_EQ(line.device->Settings(), SimulationSettings{});
}

TEST(SimulatedDevice, ReloadWithAnotherSampleValveTakesTheValvesAsTheyAre) {
  Line line;
  line.Valves(0.0, 4);  // valve 3: not the sample valve yet
  EXPECT_NEAR(line.ReadAt(600000.0), 0.0, 1e-12);
  std::ofstream(line.work.path() / "rtqdev.ini", std::ios::binary) << kQuiet << "[sample]\nvalve = 3\n";
  line.device->DevReload();
  EXPECT_NEAR(line.ReadAt(1200000.0), 0.1597224, 1e-7);
}

TEST(SimulatedDevice, TheOwnerNameIsTheClaim) {
  Line line;
  SimulatedDevice& d = *line.device;
  // Claiming for a run as the program does it.
  EXPECT_EQ(d.DevQuery(TimerModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(d.DevQuery(PotentialMeterModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(d.DevGetInfo(kOwnerSelector, 0.0), "");
  EXPECT_EQ(d.DevSetInfo(kOwnerSelector, kOwnerName), "Marvane");
  EXPECT_EQ(d.DevGetInfo(kOwnerSelector, 0.0), "Marvane");

  // A second copy of the program with the same claim folder sees it held, and its Stop
  // does not clear it.
  SimulatedDevice second(line.work.path(),
                         SimulatedDeviceOptions{&line.clock, line.claims.path(), RunningProcessMark(::getppid()), 2});
  EXPECT_EQ(second.DevGetInfo(kOwnerSelector, 0.0), "Marvane");
  EXPECT_EQ(second.DevSetInfo(kOwnerSelector, ""), "Marvane");
  EXPECT_EQ(d.DevGetInfo(kOwnerSelector, 0.0), "Marvane");

  // The holder's Stop releases it.
  EXPECT_EQ(d.DevSetInfo(kOwnerSelector, ""), "");
  EXPECT_EQ(second.DevGetInfo(kOwnerSelector, 0.0), "");
  EXPECT_EQ(d.DevSetInfo(kModuleTextSelector, "text"), "");  // only the owner can be set
}

TEST(SimulatedDevice, WithoutAUsableClaimFolderTheTimerIsNotReady) {
  TempFolder base;
  std::ofstream(base.path() / "file") << "x";
  Line line(kQuiet, base.path() / "file");
  EXPECT_EQ(line.device->DevQuery(TimerModule, kReadinessRequest), 0.0);
  EXPECT_EQ(line.device->DevGetInfo(kModuleTextSelector, 24.0).rfind("Claim folder ", 0), 0u);
  EXPECT_EQ(line.device->DevSetInfo(kOwnerSelector, kOwnerName), "");
}

TEST(SimulatedDevice, TheDefaultMethodShowsOnePeakPerCycleAbove120mV) {
  // The default settings (noise and drift included) measured as a run of the default
  // method does: period 1 s, damping 0, valve 1 open from 0 to 5 and 10 to 20 s, valve 2
  // from 5 to 10 s, three cycles of 20 s.
  Line line(std::nullopt);
  std::vector<double> points;
  for (int tick = 0; tick < 60; ++tick) {
    const int inCycle = tick % 20;
    const double now = tick * 1000.0;
    line.clock.Set(now);
    if (inCycle == 0 || inCycle == 10) line.device->DevWriteValue(ValveControllerModule, 1);
    if (inCycle == 5) line.device->DevWriteValue(ValveControllerModule, 2);
    const ReadingSum r = ReadPotential(*line.device, line.clock, SamplingWindowMs(1.0));
    points.push_back(r.sum / static_cast<double>(r.count));
  }
  // Peaks as the default report finds them: above 120 mV starts one, below 80 mV ends it.
  std::vector<int> peakTimes;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i] <= 0.120) continue;
    std::size_t top = i;
    while (i + 1 < points.size() && points[i] >= 0.080) {
      ++i;
      if (points[i] > points[top]) top = i;
    }
    peakTimes.push_back(static_cast<int>(top));
  }
  ASSERT_EQ(peakTimes.size(), 3u);
  for (int cycle = 0; cycle < 3; ++cycle) {
    const int start = cycle * 20;
    // After the sample valve opens at 5 s, and about 150 mV high.
    EXPECT_GT(peakTimes[cycle], start + 5);
    EXPECT_LT(peakTimes[cycle], start + 20);
    EXPECT_NEAR(points[static_cast<std::size_t>(peakTimes[cycle])], 0.150, 0.015);
    // The baseline is back near 0 V before the next sample comes.
    EXPECT_NEAR(points[static_cast<std::size_t>(start + 5)], 0.0, 0.005);
    // 10 to 20 s at the base (here: above 10 mV).
    int base = 0;
    for (int t = start; t < start + 20; ++t) base += points[static_cast<std::size_t>(t)] > 0.010;
    EXPECT_GE(base, 10);
    EXPECT_LE(base, 20);
  }
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// The tray of the sample changer: 1 holds 1e-4 mol/L, 2 holds 1e-3; a move takes 2 s.
constexpr const char* kTray =
    "[electrode]\nslope = 59.16\nnoise = 0\ndrift = 0\nwander = 0\nresponse = 0\n[tray]\n1 = 1e-4\n2 = 0.001\nmove = "
    "2\n";

TEST(SimulatedChanger, IsReadyOnceInPlaceAndTheSampleValveDrawsItsPositionsSolution) {
  Line line(kTray);
  SimulatedDevice& d = *line.device;
  EXPECT_EQ(d.DevQuery(SampleChangerModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(d.DevGetInfo(kModuleTextSelector, SampleChangerModule), "Simulated changer");
  d.DevWriteValue(SampleChangerModule, 2);
  line.clock.Set(1999);
  EXPECT_EQ(d.DevQuery(SampleChangerModule, kReadinessRequest), 0.0);  // on its way
  line.clock.Set(2000);
  EXPECT_EQ(d.DevQuery(SampleChangerModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(d.DevQuery(SampleChangerModule, 4.0), 0.0);  // only the readiness request answers 11
  // The sample valve (2) open for 60 s: the electrode settles on position 2's 1e-3 mol/L.
  line.Valves(2000, 0x02);
  EXPECT_NEAR(line.ReadAt(62000), Nernst(1e-3), 1e-6);
  // Back to position 1 while the valve stays open: its 1e-4 mol/L arrives after the move.
  line.clock.Set(62000);
  d.DevWriteValue(SampleChangerModule, 1);
  EXPECT_NEAR(line.ReadAt(63000), Nernst(1e-3), 1e-6);
  EXPECT_NEAR(line.ReadAt(130000), Nernst(1e-4), 1e-6);
}

TEST(SimulatedChanger, APositionTheTrayDoesNotListDrawsTheSampleSectionsSolution) {
  Line line(std::string(kTray) + "[sample]\nconcentration = 0.01\n");
  line.device->DevWriteValue(SampleChangerModule, 9);
  line.Valves(2000, 0x02);
  EXPECT_NEAR(line.ReadAt(62000), Nernst(1e-2), 1e-6);
}

TEST(SimulatedChanger, WithoutATrayThereIsNoChangerAndAMoveDoesNothing) {
  Line line;
  SimulatedDevice& d = *line.device;
  EXPECT_EQ(d.DevQuery(SampleChangerModule, kReadinessRequest), 0.0);
  EXPECT_EQ(d.DevGetInfo(kModuleTextSelector, SampleChangerModule), "No sample changer");
  d.DevWriteValue(SampleChangerModule, 1);
  line.Valves(0, 0x02);
  EXPECT_NEAR(line.ReadAt(60000), Nernst(5e-4), 1e-6);  // [sample]'s default concentration
}

}  // namespace
}  // namespace marvane
