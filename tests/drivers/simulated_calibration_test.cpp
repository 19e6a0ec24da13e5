// Calibrations measured as an operator would on the simulated line: runs of the default
// method recorded by the run control, their peaks taken and fitted.
//
// A day's series: an electrode that drifts (with a random wander) and whose carrier sits
// at +40 mV, standards, checks, samples 20 minutes later and a check after them. With
// heights from the run's carrier, the tails taken off in the activity scale, and an
// absolute threshold, every sample is found within 1 % of what the simulation was set to
// and the checks recover within their limits, through marvane-tool calibrate and through
// the calibration window alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/peak_analysis.h"
#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration_window/calibration_window_logic.h"
#include "data/data_file.h"
#include "drivers/simulated/flow_line.h"
#include "drivers/simulated/simulated_device.h"
#include "drivers/simulated/simulation_settings.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "sequence/sequence_results.h"
#include "sequence/sequence_settings.h"
#include "sequences/sequence_runner.h"
#include "test_support.h"
#include "tool_test_support.h"
#include "tray_line_rig.h"
#include "units/nernst.h"
#include "units/value_text.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// The calendar time seconds after 8:00 of 2026.12.26, within the day.
CalendarTime LocalTimeOfDay(double seconds) {
  const int whole = 8 * 3600 + static_cast<int>(seconds);
  return CalendarTime{2026, 12, 26, whole / 3600, whole / 60 % 60, whole % 60};
}

// The default settings, measuring with method.
Workspace DefaultWorkspace(const MethodRecord& method = DefaultMethodRecord()) {
  Workspace ws;
  ws.settings.image = DefaultSettingsFile();
  ws.settings.image.table.records[0] = method;
  ws.settings.method = method;
  ws.settings.display = ws.settings.image.display;
  Rebuild(ws);
  return ws;
}

// One simulated line measured all day on one clock: its electrode keeps its drift, wander
// and noise from run to run. The settings text follows "[electrode]" in rtqdev.ini; runs
// are of method.
class SimulatedLine {
 public:
  explicit SimulatedLine(std::string electrode, const MethodRecord& method = DefaultMethodRecord())
      : electrode_(std::move(electrode)), method_(method) {
    Configure(0);
    device_ = std::make_unique<SimulatedDevice>(work_.path(), SimulatedDeviceOptions{&clock_, claims_.path(), {}, 7});
  }

  // A run of the method (the default's three cycles) with the sample at concentration,
  // written to file; the series as the run control recorded it.
  PointSeries Measure(double concentration, const std::filesystem::path& file = {}) {
    Configure(concentration);
    device_->DevReload();
    test::FakeWindow win;
    test::FakeOperations ops;
    test::FakeReadingLoops loops;
    loops.device = device_.get();
    Workspace ws = DefaultWorkspace(method_);
    WindowPorts ports = win.ports();
    ValvesPart valves(ws, ports, ops, *device_);
    RunControl run(ws, ports, ops, valves, *device_, loops, clock_);
    valves.Register(ops.table);
    run.Register(ops.table);
    ops.Command(CM_RUN);
    // Ticks every period until the run pauses by itself after the program's cycles.
    const double start = clock_.NowMs();
    const double periodMs = method_.period.ToDouble() * 1000.0;
    for (int tick = 1; ws.runState == RunState::Measuring && tick * periodMs < 200000.0; ++tick) {
      clock_.Set(start + tick * periodMs);
      run.OnTimer(win.DueTick(clock_));
      loops.Read(*device_, clock_);
    }
    EXPECT_EQ(ws.runState, RunState::Paused);
    // Stopped, the run gives the line back; the operator takes a minute to change the sample.
    ops.Command(CM_STOP);
    // The run began at its start on the line's clock, from 8:00 on a day of the lab's.
    MethodRecord method = ws.method();
    const CalendarTime began = LocalTimeOfDay(start / 1000.0);
    method.description[0].set(CurrentDateText(began));
    method.description[1].set(CurrentTimeText(began));
    Wait(1);
    if (!file.empty()) {
      EXPECT_TRUE(WriteDataFile(file, ws.series, method, std::nullopt)) << file;
    }
    return ws.series;
  }

  // Time passes with the carrier flowing and nothing recorded.
  void Wait(double minutes) { clock_.Set(clock_.NowMs() + minutes * 60000.0); }

  // The settings the simulation measured the last run with.
  const SimulationSettings& Settings() const { return device_->Settings(); }

 private:
  void Configure(double concentration) {
    std::ofstream(work_.path() / "rtqdev.ini", std::ios::binary)
        << "[sample]\nconcentration = " << concentration << "\n[electrode]\n"
        << electrode_;
  }

  std::string electrode_;
  MethodRecord method_;
  test::TempFolder work_, claims_;
  test::FakeClock clock_{0};
  std::unique_ptr<SimulatedDevice> device_;
};

// The peak heights (mV) of a series of the default method by the calibration's rule, one
// an injection of its three, for a cation at 25 degrees Celsius.
std::vector<double> Heights(const PointSeries& series, const PeakHeightAnalysis& analysis) {
  const Workspace ws = DefaultWorkspace();
  PeakSearch search;
  search.cycleTime = RunCycleTime(ws.method());
  search.injections = 3;
  search.direction = analysis.heights == HeightRule::Zero ? 0 : 1;
  search.slope = NernstSlope(25, 1);
  const std::optional<CalibrationPeakList> peaks =
      CalibrationPeaks(series, ws.method().potentialShift.ToDouble(), ws.potentialAxis.magnitude, analysis, search);
  EXPECT_TRUE(peaks.has_value());
  std::vector<double> heights;
  if (peaks)
    for (const CalibrationPeak& p : peaks->peaks) heights.push_back(p.height);
  return heights;
}

TEST(SimulatedCalibration, ADayWithDriftAndACarrierOffsetFindsEverySampleWithinOnePercent) {
  test::TempFolder day;
  // The default noise, response and wander; a drift of 0.5 mV per minute and a carrier
  // 40 mV above zero.
  SimulatedLine line("offset = 40\ndrift = 0.5\n");
  struct Run {
    std::string file;
    CalibrationRole role;
    double concentration;
    std::string name;
  };
  const std::vector<Run> before = {
      {"std1.wvd", CalibrationRole::Standard, 1e-4, ""},  {"std2.wvd", CalibrationRole::Standard, 2e-4, ""},
      {"std3.wvd", CalibrationRole::Standard, 5e-4, ""},  {"std4.wvd", CalibrationRole::Standard, 1e-3, ""},
      {"check1.wvd", CalibrationRole::Check, 3e-4, "C1"},
  };
  const std::vector<Run> after = {
      {"s1.wvd", CalibrationRole::Sample, 3e-4, "S1"},
      {"s2.wvd", CalibrationRole::Sample, 1.5e-4, "S2"},
      {"s3.wvd", CalibrationRole::Sample, 7e-4, "S3"},
      {"check2.wvd", CalibrationRole::Check, 3e-4, "C2"},
  };
  Calibration calibration = NewCalibration();
  calibration.model = CalibrationModel::Extended;
  // Heights from the run's carrier in the activity scale, which would take the tails of
  // shorter cycles off; the default method's peaks come back to the carrier before the next.
  calibration.analysis.heights = HeightRule::Activity;
  calibration.analysis.thresholdMv = 20;
  calibration.drift = DriftCorrection::Checks;
  std::map<std::string, double> setTo;
  const auto measure = [&](const std::vector<Run>& runs) {
    for (const Run& r : runs) {
      line.Measure(r.concentration, day.path() / r.file);
      CalibrationEntry e;
      e.filePath = (day.path() / r.file).string();
      e.role = r.role;
      e.concentration = HasConcentration(r.role) ? r.concentration : 0.0;
      e.sampleName = r.name;
      calibration.entries.push_back(e);
      if (r.role == CalibrationRole::Sample) setTo[r.name] = r.concentration;
    }
  };
  measure(before);
  line.Wait(20);
  measure(after);
  const std::filesystem::path cal = day.path() / "day.cal";
  ASSERT_TRUE(SaveCalibration(cal, calibration));

  // Through marvane-tool calibrate.
  if (test::ToolBuilt()) {
    const test::ToolRun r =
        test::RunTool(MARVANE_TOOL_PATH, {"calibrate", "--precision", "8", cal.string()}, day.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string text;
    int samples = 0, checks = 0;
    while (std::getline(lines, text)) {
      std::istringstream fields(text);
      std::string kind, name;
      std::getline(fields, kind, '\t');
      if (kind == "warning") ADD_FAILURE() << text;
      if (kind != "sample" && kind != "check") continue;
      std::getline(fields, name, '\t');
      double found = 0, second = 0;
      fields >> found >> second;
      if (kind == "sample") {
        ++samples;
        EXPECT_NEAR(found / setTo.at(name), 1.0, 0.01) << text;
      } else {
        ++checks;
        EXPECT_NEAR(second, 100.0, 5.0) << text;
        EXPECT_NE(text.find("\tpass"), std::string::npos) << text;
      }
    }
    EXPECT_EQ(samples, 3) << r.out;
    EXPECT_EQ(checks, 2) << r.out;
    EXPECT_NE(r.out.find("heights\tactivity\n"), std::string::npos) << r.out;
  }

  // Through the calibration window.
  Workspace ws = DefaultWorkspace();
  test::FakeWindow window;
  WindowPorts ports = window.ports();
  CalibrationWindow logic(ws, ports);
  window.fileChoices.push_back(FileChoice{cal, 1});
  ASSERT_TRUE(logic.Open());
  const CalibrationResult& result = logic.result();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
  ASSERT_EQ(result.samples.size(), 3u);
  for (const SampleRow& row : result.samples) {
    EXPECT_NEAR(row.concentration / setTo.at(row.name), 1.0, 0.01) << row.name;
    EXPECT_EQ(result.standards.size(), 4u);
  }
  ASSERT_EQ(result.checks.size(), 2u);
  for (const CheckRow& row : result.checks) EXPECT_TRUE(row.pass) << row.name << " " << row.recoveryPercent;
  EXPECT_TRUE(result.slopePass) << result.slopePercent;
  EXPECT_NE(logic.ResultsText().find("Checks (limit +/- 5.0 %, samples corrected for drift)"), std::string::npos);
  // The checks bracket the samples by their runs' start times, 20 minutes and more after
  // the standards; heights from the carrier leave them little sensitivity to correct.
  const std::vector<CalibrationEntry>& entries = logic.calibration().entries;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    ASSERT_TRUE(entries[i].startTime && entries[i - 1].startTime) << i;
    EXPECT_GT(*entries[i].startTime, *entries[i - 1].startTime) << i;
  }
  EXPECT_GT(*entries[5].startTime - *entries[4].startTime, 20 * 60.0);
  for (const SampleRow& row : result.samples) EXPECT_NEAR(row.sensitivity, 1.0, 0.01) << row.name;
}

// The same kind of series taken from zero, as the report does: the offset and the drift go
// into the heights, and the sample measured 20 minutes after the standards is found far
// off; from the run's carrier in the activity scale it is found within 1 %.
TEST(SimulatedCalibration, HeightsFromZeroCarryTheDriftIntoTheSamples) {
  SimulatedLine line("offset = 10\ndrift = 0.5\n");
  PeakHeightAnalysis zero;
  zero.thresholdMv = 20;
  PeakHeightAnalysis baseline = zero;
  baseline.heights = HeightRule::Activity;
  Calibration fromZero, fromBaseline;
  fromZero.model = fromBaseline.model = CalibrationModel::Extended;
  for (double c : {1e-4, 2e-4, 5e-4, 1e-3}) {
    const PointSeries series = line.Measure(c);
    CalibrationEntry e;
    e.concentration = c;
    e.heights = Heights(series, zero);
    fromZero.entries.push_back(e);
    e.heights = Heights(series, baseline);
    ASSERT_EQ(e.heights.size(), 3u) << c;
    fromBaseline.entries.push_back(e);
  }
  line.Wait(20);
  const PointSeries series = line.Measure(3e-4);
  CalibrationEntry sample;
  sample.role = CalibrationRole::Sample;
  sample.heights = Heights(series, zero);
  fromZero.entries.push_back(sample);
  sample.heights = Heights(series, baseline);
  fromBaseline.entries.push_back(sample);
  const CalibrationResult drifted = FitCalibration(fromZero);
  const CalibrationResult kept = FitCalibration(fromBaseline);
  ASSERT_TRUE(drifted.ok && kept.ok) << drifted.error << kept.error;
  EXPECT_GT(std::fabs(drifted.samples[0].concentration / 3e-4 - 1.0), 0.1);
  EXPECT_NEAR(kept.samples[0].concentration / 3e-4, 1.0, 0.01);
}

// The default method with cycles of 20 s, as the program had them before: the sample valve
// open from 5 to 10 s, three cycles.
MethodRecord TwentySecondCycles() {
  MethodRecord m = DefaultMethodRecord();
  m.valveProgram.switchTimes[0].set("0,5,5,10");
  m.valveProgram.switchTimes[1].set("5,5,10");
  m.valveProgram.cycleTimeText.set("20");
  return m;
}

// A day on the default line (drift 0.2 mV per minute with its wander, noise, the
// electrode's response) at cycles of 20 s: standards from 1e-5 to 1e-2 mol/L, then 24
// minutes later two samples of 3e-4, every injection's peak taken. At 20 s the tail of a
// strong injection stands high above the carrier when the next one rises: from the
// baseline before each peak the later peaks come out low, and the strong ones are told;
// in the activity scale the tails are taken off and the samples are found within 0.5 %.
TEST(SimulatedCalibration, TheDriftSeriesOnTheTailsOfTwentySecondCycles) {
  test::TempFolder day;
  SimulatedLine line("drift = 0.2\n", TwentySecondCycles());
  Calibration calibration = NewCalibration();
  calibration.model = CalibrationModel::Extended;
  calibration.analysis.thresholdMv = 5;
  const auto add = [&](const std::string& name, CalibrationRole role, double concentration) {
    line.Measure(concentration, day.path() / (name + ".wvd"));
    CalibrationEntry e;
    e.filePath = (day.path() / (name + ".wvd")).string();
    e.role = role;
    e.concentration = role == CalibrationRole::Standard ? concentration : 0.0;
    e.sampleName = name;
    calibration.entries.push_back(e);
  };
  for (const char* c : {"1e-5", "1e-4", "1e-3", "1e-2"})
    add(std::string("std-") + c, CalibrationRole::Standard, std::stod(c));
  line.Wait(24);
  add("S1", CalibrationRole::Sample, 3e-4);
  add("S2", CalibrationRole::Sample, 3e-4);

  calibration.analysis.heights = HeightRule::Baseline;
  for (const std::string& error : TakePeakHeights(calibration)) ASSERT_EQ(error, "");
  for (const CalibrationEntry& e : calibration.entries) ASSERT_EQ(e.heights.size(), 3u) << e.sampleName;
  const CalibrationResult baseline = FitCalibration(calibration);
  ASSERT_TRUE(baseline.ok) << baseline.error;
  std::vector<std::string> tails;
  for (const TailRow& t : baseline.tails) tails.push_back(t.name);
  EXPECT_NE(std::find(tails.begin(), tails.end(), "std-1e-2"), tails.end());
  bool told = false;
  for (const std::string& w : baseline.warnings)
    told = told || (w.starts_with("peaks 2\xE2\x80\x93"
                                  "3 of std-1e-2 start ") &&
                    w.ends_with(" mV above the carrier: lengthen the cycle"));
  EXPECT_TRUE(told) << testing::PrintToString(baseline.warnings);
  for (const SampleRow& row : baseline.samples) EXPECT_GT(std::fabs(row.concentration / 3e-4 - 1.0), 0.02) << row.name;

  calibration.analysis.heights = HeightRule::Activity;
  for (const std::string& error : TakePeakHeights(calibration)) ASSERT_EQ(error, "");
  const CalibrationResult activity = FitCalibration(calibration);
  ASSERT_TRUE(activity.ok) << activity.error;
  ASSERT_EQ(activity.samples.size(), 2u);
  for (const SampleRow& row : activity.samples) EXPECT_NEAR(row.concentration / 3e-4, 1.0, 0.005) << row.name;
  EXPECT_TRUE(activity.tails.empty());
  EXPECT_TRUE(activity.warnings.empty()) << activity.warnings.front();
  EXPECT_NEAR(activity.slopePercent, 100.0, 1.0);
}

// A blank of plain carrier on the simulated line, for a cation and an anion, with heights
// above the baseline and in the activity scale: measured where the standards' peaks stand,
// it gives one value an injection and a limit of detection well under the lowest standard.
TEST(SimulatedCalibration, ACarrierOnlyBlankGivesALimitOfDetectionForEitherCharge) {
  struct Case {
    int charge;
    HeightRule heights;
  };
  for (const Case c : {Case{1, HeightRule::Baseline}, Case{-1, HeightRule::Baseline}, Case{1, HeightRule::Activity},
                       Case{-1, HeightRule::Activity}}) {
    const int charge = c.charge;
    SCOPED_TRACE(testing::Message() << "charge " << charge << ", " << HeightRuleName(c.heights));
    test::TempFolder day;
    // e0 of the charge's sign keeps the carrier at 0 mV, on the default potential axis.
    SimulatedLine line("charge = " + std::to_string(charge) + "\ne0 = " + std::to_string(charge * 354.96) + "\n");
    Calibration calibration = NewCalibration();
    calibration.model = CalibrationModel::Extended;
    calibration.charge = charge;
    calibration.analysis.heights = c.heights;
    calibration.analysis.thresholdMv = 5;
    const auto add = [&](const std::string& name, CalibrationRole role, double concentration) {
      line.Measure(concentration, day.path() / name);
      CalibrationEntry e;
      e.filePath = (day.path() / name).string();
      e.role = role;
      e.concentration = concentration;
      calibration.entries.push_back(e);
    };
    add("blank.wvd", CalibrationRole::Blank, 0.0);
    add("std1.wvd", CalibrationRole::Standard, 1e-5);
    add("std2.wvd", CalibrationRole::Standard, 1e-4);
    add("std3.wvd", CalibrationRole::Standard, 1e-3);
    for (const std::string& error : TakePeakHeights(calibration)) ASSERT_EQ(error, "");
    EXPECT_EQ(calibration.entries[0].heights.size(), 3u);
    const CalibrationResult r = FitCalibration(calibration);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    ASSERT_TRUE(std::isfinite(r.blankDetectionLimit));
    EXPECT_GT(r.blankDetectionLimit, 0.0);
    EXPECT_LT(r.blankDetectionLimit, 1e-6);
    EXPECT_NEAR(r.slopePercent, 100.0, 2.0);
  }
}

// The sample valve is open this long in each cycle of ShortPlugMethod.
constexpr double kPlugSeconds = 2.0;

// Points every 0.1 s and three cycles of 30 s, the sample valve (2) open from 5 s for
// kPlugSeconds, on a potential axis of -1 to 1 V, whose meter range of 1.5 V holds the
// carriers of the table's lines (an anion's near +0.5 V). The plug is short enough that
// dispersion keeps its peak well below the sample's concentration, and the cycle long
// enough that each peak is back on the carrier's level before the next plug comes.
MethodRecord ShortPlugMethod() {
  std::ostringstream sample, carrier;
  sample << "5," << kPlugSeconds << "," << 25.0 - kPlugSeconds;
  carrier << "0," << sample.str();
  MethodRecord m = DefaultMethodRecord();
  m.potentialMinText.set("-1");
  m.potentialMaxText.set("1 V");
  m.period = Real48::Saturating(0.1);
  m.valveProgram.switchTimes[0].set(carrier.str());
  m.valveProgram.switchTimes[1].set(sample.str());
  m.valveProgram.cycleTimeText.set("30");
  return m;
}

// A line that follows its model exactly: no noise, drift, wander or response time.
SimulationSettings CleanLine(double background, double delay, int stages, double mixing, double temperature, int charge,
                             double offset) {
  SimulationSettings s;
  s.background = background;
  s.delay = delay;
  s.stages = stages;
  s.mixing = mixing;
  s.temperature = temperature;
  s.charge = charge;
  s.offset = offset;
  s.noise = s.drift = s.wander = s.response = 0.0;
  return s;
}

// The text after "[electrode]" in rtqdev.ini that sets the line of s.
std::string SettingsText(const SimulationSettings& s) {
  std::ostringstream text;
  text.precision(17);
  text << "offset = " << s.offset << "\nnoise = " << s.noise << "\ndrift = " << s.drift << "\nwander = " << s.wander
       << "\nresponse = " << s.response << "\ntemperature = " << s.temperature << "\ncharge = " << s.charge << "\n";
  if (s.slopeGiven) text << "slope = " << s.slope << "\n";
  text << "[sample]\nbackground = " << s.background << "\n[line]\ndelay = " << s.delay << "\nstages = " << s.stages
       << "\nmixing = " << s.mixing << "\n";
  return text.str();
}

// The highest fraction of the sample's concentration that reaches the electrode when the
// sample flows into the line of s for plugSeconds: the plug's peak dilution, taken from
// the flow line itself on a 1 ms grid (within 1e-7 of the top for peaks seconds wide).
double PeakFraction(const SimulationSettings& s, double plugSeconds) {
  FlowLine line(0.0, s.delay * 1000.0, s.stages, s.mixing * 1000.0);
  line.SetInlet(0.0, 1.0);
  line.SetInlet(plugSeconds * 1000.0, 0.0);
  const double endMs = (s.delay + plugSeconds + 20.0 * s.stages * s.mixing) * 1000.0;
  double peak = 0.0;
  for (double t = 0.0; t <= endMs; t += 1.0) peak = std::fmax(peak, line.OutletAt(t));
  return peak;
}

// On a line without noise, drift or response the peak of a standard c stands at
// E = offset + e0 + S*log10(b + D*c) on the carrier's E = offset + e0 + S*log10(b), with D
// the plug's peak dilution: its height above the baseline is S*log10(1 + c/K) with
// K = b/D, the extended model itself. The fit must give back the electrode's slope and
// that K, and every height that form, each to 0.1 %, through the data files as a
// calibration takes them. What is left is the point grid's: a point is the mean of 80 ms
// of readings every 0.1 s, so the highest one lies just under the top (1e-4 to 4e-4 of D
// on these lines, and so of K; under 2e-4 of the heights). The default method's points
// of 1 s fall about 1.5 % short of D, too coarse for this test.
TEST(SimulatedCalibration, ACleanLineFitsTheSlopeAndTheBackgroundOverThePeakDilution) {
  struct Case {
    const char* name;
    SimulationSettings settings;
    std::vector<double> standards;  // mol/L, across the bend at K
  };
  SimulationSettings fixedSlope = CleanLine(2e-7, 2.0, 8, 0.3, 25.0, 1, 0.0);
  fixedSlope.slope = 52.5;
  fixedSlope.slopeGiven = true;
  const std::vector<Case> cases = {
      {"the default line, the carrier at +40 mV",
       CleanLine(1e-6, 3.0, 4, 0.8, 25.0, 1, 40.0),
       {1e-5, 3e-5, 1e-4, 1e-3}},
      {"a divalent anion at 37 degrees on two slow stages",
       CleanLine(5e-6, 1.0, 2, 1.5, 37.0, -2, -25.0),
       {3e-5, 1e-4, 3e-4, 3e-3}},
      {"a set slope on eight quick stages", fixedSlope, {1e-6, 3e-6, 1e-5, 1e-4}},
  };
  PeakHeightAnalysis analysis;
  analysis.heights = HeightRule::Baseline;
  analysis.thresholdMv = 5;
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SimulationSettings& s = c.settings;
    const double slope = s.slopeGiven ? s.slope : NernstSlope(s.temperature, s.charge);
    const double dilution = PeakFraction(s, kPlugSeconds);
    const auto height = [&](double concentration) {
      return slope * std::log10((s.background + dilution * concentration) / s.background);
    };
    SimulatedLine line(SettingsText(s), ShortPlugMethod());
    Calibration calibration;
    calibration.model = CalibrationModel::Extended;
    for (double concentration : c.standards) {
      const std::filesystem::path file = folder.path() / "standard.wvd";
      line.Measure(concentration, file);
      SimulationSettings measured = s;
      measured.concentration = concentration;
      ASSERT_EQ(line.Settings(), measured) << "rtqdev.ini did not set the line";
      const RunPeaks run = TakeRunPeaks(file, analysis);
      ASSERT_TRUE(run.ok) << run.error;
      ASSERT_EQ(run.heights.size(), 3u) << concentration;
      CalibrationEntry e;
      e.concentration = concentration;
      e.heights = run.heights;
      // Each injection alone: a peak lifted by the last one's tail would show here.
      for (double h : e.heights) EXPECT_NEAR(h / height(concentration), 1.0, 1e-3) << concentration;
      calibration.entries.push_back(e);
    }
    const CalibrationResult fit = FitCalibration(calibration);
    ASSERT_TRUE(fit.ok) << fit.error;
    EXPECT_NEAR(fit.slope / slope, 1.0, 1e-3);
    EXPECT_NEAR(fit.k / (s.background / dilution), 1.0, 1e-3);
    ASSERT_EQ(fit.standards.size(), c.standards.size());
    for (const StandardRow& row : fit.standards) {
      EXPECT_NEAR(row.meanHeight / height(row.concentration), 1.0, 1e-3) << row.concentration;
      EXPECT_NEAR(row.fittedHeight / height(row.concentration), 1.0, 1e-3) << row.concentration;
    }
  }
}

// The sample day of the guide (resources/samples/river) on the default line and the
// default method: four standards from 1e-5 to 1e-2 mol/L, a check of 1e-4 and two
// samples, three injections a row, measured as a sequence on the simulated tray and
// calibrated as a sequence is, with heights above the baseline before each peak. The
// default cycle lets every injection's peak, the 1e-2 standard's too, come back to the
// carrier before the next one rises, so the calibration passes its own checks without a
// flag or a warning: one peak an injection, none on a tail, the slope within its limits,
// no lack of fit, no carry-over. The samples and the check are found within 0.05 % on a
// line without noise, drift or wander, within 1 % with the generated rtqdev.ini's.
TEST(SimulatedCalibration, TheSampleDayOnTheDefaultLineAndMethodPassesItsChecks) {
  struct Case {
    const char* name;
    std::string line;  // rtqdev.ini before its [tray]
    double within;     // of each sample's and check's concentration
    double tailMv;     // the most a peak's carrier may stand above the run's; NaN: not asked
  };
  const std::vector<Case> cases = {
      {"a line without noise, drift or wander", "[electrode]\nnoise = 0\ndrift = 0\nwander = 0\n", 5e-4, 0.01},
      {"the generated rtqdev.ini", std::string(DefaultSimulationSettingsText()), 0.01, std::nan("")},
  };
  const Sequence day = {
      {SequenceRole::Standard, "Std 1e-5", 1e-5, 3, 1},     {SequenceRole::Standard, "Std 1e-4", 1e-4, 3, 2},
      {SequenceRole::Standard, "Std 1e-3", 1e-3, 3, 3},     {SequenceRole::Standard, "Std 1e-2", 1e-2, 3, 4},
      {SequenceRole::Check, "Check 1e-4", 1e-4, 3, 5},      {SequenceRole::Sample, "River A", std::nullopt, 3, 6},
      {SequenceRole::Sample, "River B", std::nullopt, 3, 7}};
  // The tray's solutions, position by position: what each row is found against.
  const double onTray[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-4, 3e-5, 3e-4};
  const std::string tray = "move = 2\n1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n4 = 1e-2\n5 = 1e-4\n6 = 3e-5\n7 = 3e-4\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder work;
    test::TrayLineRig rig(work.path(), c.line, tray, 7, UseDefaultSettings);
    ASSERT_FALSE(rig.device.SettingsFault()) << rig.device.SettingsFault()->reason;
    SequenceRunner runner(rig.ws, rig.ports, rig.ops, rig.device, rig.clock);
    ASSERT_TRUE(runner.Start(day, work.path() / "river", 0, DefaultSequenceSettings()));
    // The clock goes from tick to tick while the timer runs, in steps of 0.1 s while the
    // changer moves.
    for (int step = 0; step < 100000 && runner.active(); ++step) {
      const double now = rig.clock.NowMs();
      rig.clock.Set(rig.win.timerMs > 0 ? rig.win.NextDeadline(now) : now + 100.0);
      if (rig.win.timerMs > 0) rig.run.OnTimer(rig.win.DueTick(rig.clock));
      while (!rig.loops.loops.empty()) rig.loops.Read(rig.device, rig.clock);
      runner.Poll();
    }
    ASSERT_FALSE(runner.active());
    ASSERT_TRUE(runner.results());
    const SequenceResults& r = *runner.results();
    ASSERT_TRUE(r.fit.ok) << r.fit.error;
    EXPECT_EQ(r.calibration.analysis.heights, HeightRule::Baseline);
    ASSERT_EQ(r.rows.size(), day.size());
    for (std::size_t i = 0; i < day.size(); ++i) {
      const ResultRow& row = r.rows[i];
      EXPECT_EQ(row.peaks, 3) << row.name;
      EXPECT_EQ(row.flags, "") << row.name;
      if (row.role != SequenceRole::Standard) {
        EXPECT_NEAR(row.concentration / onTray[i], 1.0, c.within) << row.name;
      }
    }
    EXPECT_EQ(r.fit.warnings, std::vector<std::string>{});
    EXPECT_TRUE(r.fit.tails.empty());
    EXPECT_TRUE(r.fit.slopePass);
    EXPECT_NEAR(r.fit.slopePercent, 100.0, 1.0);
    EXPECT_FALSE(r.fit.lackOfFit.flagged) << r.fit.lackOfFit.p << " " << r.fit.lackOfFit.sizePercent;
    for (const CarryOverRow& carry : r.fit.carryOver) EXPECT_FALSE(carry.flagged) << carry.name;
    ASSERT_EQ(r.calibration.entries.size(), day.size());
    for (const CalibrationEntry& e : r.calibration.entries) {
      ASSERT_EQ(e.places.size(), 3u) << e.sampleName;
      for (std::size_t k = 0; k < e.places.size(); ++k) {
        EXPECT_EQ(e.places[k].injection, static_cast<int>(k) + 1) << e.sampleName;
        if (!std::isnan(c.tailMv)) {
          EXPECT_LT(e.places[k].excess, c.tailMv) << e.sampleName << " peak " << k + 1;
        }
      }
    }
  }
}

// What the guide has a new user do on the simulated line: standards of 5e-6, 5e-5 and
// 5e-4 mol/L and a sample of 2e-4, each a run of the default method on the default line,
// added to a new calibration with its own analysis (heights above the baseline, peaks
// above the cut-off's share of each run's potential axis) and the extended model. Every
// run gives its three peaks, 5e-6's some 43 mV too, nothing is told, the slope is
// Nernst's, K is the carrier's background over the plug's peak dilution, and the sample
// comes out within 1 % of what was typed.
TEST(SimulatedCalibration, TheGuidesSeriesOnTheDefaultLineCalibrates) {
  test::TempFolder day;
  SimulatedLine line("");
  Calibration calibration = NewCalibration();
  calibration.model = CalibrationModel::Extended;
  const auto add = [&](const std::string& file, CalibrationRole role, double concentration) {
    line.Measure(concentration, day.path() / file);
    CalibrationEntry e;
    e.filePath = (day.path() / file).string();
    e.role = role;
    e.concentration = role == CalibrationRole::Standard ? concentration : 0.0;
    e.sampleName = role == CalibrationRole::Sample ? "sample" : "";
    calibration.entries.push_back(e);
  };
  add("5e-6.wvd", CalibrationRole::Standard, 5e-6);
  add("5e-5.wvd", CalibrationRole::Standard, 5e-5);
  add("5e-4.wvd", CalibrationRole::Standard, 5e-4);
  add("sample.wvd", CalibrationRole::Sample, 2e-4);
  for (const std::string& error : TakePeakHeights(calibration)) ASSERT_EQ(error, "");
  for (const CalibrationEntry& e : calibration.entries) EXPECT_EQ(e.heights.size(), 3u) << e.filePath;
  const CalibrationResult fit = FitCalibration(calibration);
  ASSERT_TRUE(fit.ok) << fit.error;
  EXPECT_EQ(fit.warnings, std::vector<std::string>{});
  EXPECT_TRUE(fit.slopePass);
  EXPECT_NEAR(fit.slopePercent, 100.0, 1.0);
  const SimulationSettings defaults;
  EXPECT_NEAR(fit.k / (defaults.background / PeakFraction(defaults, 5.0)), 1.0, 0.05);
  ASSERT_EQ(fit.samples.size(), 1u);
  EXPECT_NEAR(fit.samples[0].concentration / 2e-4, 1.0, 0.01);
}

}  // namespace
}  // namespace marvane
