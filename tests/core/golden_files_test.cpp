// The files under tests/data, built by make_golden.py from the stored layouts alone:
// each is decoded to the values the script put in, written back byte for byte, and the
// data file's text export equals the golden text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "data/text_export.h"
#include "sequence/sequence_results.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::TempFolder;

const std::filesystem::path kData = MARVANE_TEST_DATA;

// The length is given because the expected bytes contain zeros: a string made from the literal
// alone would end at the first one.
std::string Bytes(const char* p, std::size_t n) { return std::string(p, n); }
// The raw bytes from index from up to, but not including, to. They reach past the terminating
// zero, where str() stops, and so show what a longer earlier text left in the field. For "Nitrate"
// over "Standard method", 7 to 16 gives the zero at 7, " method" and the old zero at 15.
template <std::size_t N>
std::string After(const TextField<N>& f, std::size_t from, std::size_t to) {
  return Bytes(f.bytes.data() + from, to - from);
}

std::array<std::uint8_t, 6> R48Bytes(const Real48& r) { return r.bytes; }

// A Real48 of a decimal lies within half a unit of its last place (2^-40 of the value).
void ExpectNearestReal48(const Real48& stored, double decimal) {
  // The tolerance is relative to the decimal, so for a decimal of 0 it is 0 and only an exact zero
  // would pass.
  EXPECT_NEAR(stored.ToDouble(), decimal, std::fabs(decimal) * 0x1p-40) << decimal;
}

// --- merkon.ini ---------------------------------------------------------------------

// The default method of the versions that wrote the golden settings file (an axis of -1 to
// 1 V, cycles of 20 s), byte for byte: its unused slots hold it, and a file keeps the
// methods it holds.
MethodRecord FormerDefaultMethodRecord() {
  // Each text field in full, without the bytes today's text leaves after a shorter one.
  const auto set = [](auto& field, const char* text) {
    field = {};
    field.set(text);
  };
  MethodRecord m = DefaultMethodRecord();
  set(m.potentialMinText, "-1");
  set(m.potentialMaxText, "1 V");
  set(m.valveProgram.switchTimes[0], "0,5,5,10");
  set(m.valveProgram.switchTimes[1], "5,5,10");
  set(m.valveProgram.cycleTimeText, "20");
  return m;
}

class GoldenSettings : public ::testing::Test {
 protected:
  // A failed ASSERT here also keeps the test body from running, so the tests below can rely on
  // loaded settings. The size is checked before loading, so that a file of the wrong length is
  // reported as such and not as a row of wrong fields.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kData / "merkon.ini")) << kData;
    golden = ReadAll(kData / "merkon.ini");
    ASSERT_EQ(golden.size(), 16658u);
    const LoadResult loaded = LoadSettings(kData, settings);
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded) << loaded.error;
  }
  std::vector<std::uint8_t> golden;
  Settings settings;
};

TEST_F(GoldenSettings, MethodTable) {
  const MethodTable& t = settings.image.table;
  EXPECT_EQ(t.methodCount, 3);
  EXPECT_EQ(t.currentMethod, 2);
  const char* names[] = {"Standard", "Nitrate", "Chloride", "Ammonium", "", "Sulfate", "", "", "", ""};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(t.methodNames[i].str(), names[i]) << i;
  // "Standard method" was overwritten by "Nitrate".
  EXPECT_EQ(After(t.methodNames[1], 7, 16), Bytes("\0 method\0", 9));

  const MethodRecord& m0 = t.records[0];
  EXPECT_EQ(m0.timeMaxText.str(), "100 s");
  EXPECT_EQ(m0.description[0].str(), "2024.03.07");
  EXPECT_EQ(m0.description[1].str(), "9:05:07");
  EXPECT_EQ(m0.description[2].str(), "Tap water");
  EXPECT_EQ(m0.description[3].str(), "Lab 1");
  EXPECT_EQ(m0.period.ToDouble(), 1.0);

  const MethodRecord& m1 = t.records[1];
  EXPECT_EQ(m1.timeMaxText.str(), "3 min");
  EXPECT_EQ(m1.timeMaxText.bytes[6], 's');  // left from "1000 ms"
  EXPECT_EQ(m1.potentialMaxText.str(), "250 mV");
  EXPECT_EQ(m1.damping.get(), 25);
  EXPECT_EQ(m1.period.ToDouble(), 0.5);
  EXPECT_EQ(m1.valveProgram.switchTimes[2].str(), "2,1");
  EXPECT_EQ(m1.valveProgram.pauseOpen[2].get(), 1);
  EXPECT_EQ(m1.valveProgram.cycleCountText.str(), "8");

  const MethodRecord& m3 = t.records[3];
  EXPECT_EQ(m3.timeMaxText.str(), "1 h");
  ExpectNearestReal48(m3.potentialShift, 0.1234);
  EXPECT_EQ(m3.damping.get(), 90);
  EXPECT_EQ(m3.period.ToDouble(), 2.5);
  EXPECT_EQ(m3.valveProgram.cycleTimeText.str(), "60");
  EXPECT_EQ(m3.valveProgram.cycleCountText.str(), "12");
  EXPECT_EQ(m3.valveProgram.switchTimes[0].str(), "");

  ASSERT_NE(FormerDefaultMethodRecord(), DefaultMethodRecord());
  EXPECT_EQ(t.records[4], FormerDefaultMethodRecord());
  EXPECT_EQ(t.records[5].timeMaxText.str(), "50 s");
  EXPECT_EQ(t.records[5].description[2].str(), "Sulfate");
  EXPECT_EQ(t.records[5].damping.get(), 10);
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(t.records[i], FormerDefaultMethodRecord()) << i;
}

// settings.method is a copy beside the image, so both must hold the same record after loading,
// down to the bytes behind the terminators.
TEST_F(GoldenSettings, WorkingMethodIsTheCurrentSlot) {
  const MethodRecord& m = settings.method;
  EXPECT_EQ(m, settings.image.table.records[2]);
  EXPECT_EQ(m.timeMinText.str(), "500 ms");
  EXPECT_EQ(m.timeMaxText.str(), "2 min");
  EXPECT_EQ(After(m.timeMaxText, 5, 17), Bytes("\0n and more\0", 12));  // left from "120 min and more"
  EXPECT_EQ(m.potentialMinText.str(), "-200");
  EXPECT_EQ(m.potentialMaxText.str(), "200 mV");
  // -0.015 = -1.92 * 2^-7: exponent 122, fraction round(0.92 * 2^39) = 0x75C28F5C29, sign.
  EXPECT_EQ(R48Bytes(m.potentialShift), (std::array<std::uint8_t, 6>{0x7A, 0x29, 0x5C, 0x8F, 0xC2, 0xF5}));
  EXPECT_EQ(m.damping.get(), 40);
  // The first byte is the exponent plus 129: 0.25 is 1 * 2^-2, which gives 127 or 0x7F. The
  // leading 1 is not stored, so the fraction bytes are 0, and the clear top bit of the last byte
  // means a positive value.
  EXPECT_EQ(R48Bytes(m.period), (std::array<std::uint8_t, 6>{0x7F, 0, 0, 0, 0, 0}));  // 0.25
  const char* lines[] = {"2024.05.13", "16:02:59", "Chloride", "Lab 2", "carrier 0.1 M KNO3", "", "", "", "", "last"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(m.description[i].str(), lines[i]) << i;

  const ValveProgram& v = m.valveProgram;
  // The ones stand at different indexes in the two arrays, 0 and 3 against 1, so exchanged or
  // shifted fields cannot pass.
  const std::int16_t stop[] = {1, 0, 0, 1, 0, 0, 0, 0}, pause[] = {0, 1, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(v.stopOpen[i].get(), stop[i]) << i;
    EXPECT_EQ(v.pauseOpen[i].get(), pause[i]) << i;
  }
  const char* switches[] = {"0,10,10,10", "10,5", "3,3", "25", "", "", "", ""};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(v.switchTimes[i].str(), switches[i]) << i;
  // The literal is split after the first zero because "\01" would be read as one octal escape.
  // "3,3" ends at index 3; eight of the old 1s with their commas fill 4 to 18, and the old zero is
  // at 19, which makes 17 bytes.
  EXPECT_EQ(After(v.switchTimes[2], 3, 20), Bytes("\0"
                                                  "1,1,1,1,1,1,1,1\0",
                                                  17));  // left from ten 1s
  EXPECT_EQ(v.cycleTimeText.str(), "30");
  EXPECT_EQ(v.cycleCountText.str(), "0");
}

TEST_F(GoldenSettings, DisplaySettings) {
  const DisplaySettings& d = settings.display;
  EXPECT_EQ(d, settings.image.display);
  EXPECT_EQ(d.stopIfMaxTime, 0);
  EXPECT_EQ(d.usingValves, 1);
  EXPECT_EQ(d.graphStyle.markStyle.get(), PS_DASH);
  EXPECT_EQ(d.graphStyle.axisParts.get(), 8);
  EXPECT_EQ(d.graphStyle.lineColor, COLORREF::Rgb(0, 0, 255));
  EXPECT_EQ(d.graphStyle.markColor, COLORREF::Rgb(0, 128, 0));
  // Red is the lowest byte of a COLORREF and blue the third, so 255, 255, 224 reads as 0x00E0FFFF.
  // The raw value checks that order, which a comparison with COLORREF::Rgb alone would not.
  EXPECT_EQ(d.graphStyle.backgroundColor.value.get(), 0x00E0FFFFu);  // RGB(255, 255, 224)
  for (std::size_t i = 0; i < 16; ++i) {
    const COLORREF expected = i == 0    ? COLORREF::Rgb(0, 0, 255)
                              : i == 7  ? COLORREF::Rgb(12, 34, 56)
                              : i == 15 ? COLORREF::Rgb(255, 255, 224)
                                        : COLORREF::Rgb(255, 255, 255);
    EXPECT_EQ(d.graphStyle.customColors[i], expected) << i;
  }
  EXPECT_EQ(d.dataDirectory.str(), "/home/lab/fia");
  // Split for the same reason as the switch times above: "\02" would be an octal escape. The text
  // ends at index 13 and the older rest runs from 14 to 20.
  EXPECT_EQ(After(d.dataDirectory, 13, 22), Bytes("\0"
                                                  "2024-05\0",
                                                  9));
  EXPECT_EQ(d.frameWidth.ToDouble(), 18.5);
  EXPECT_EQ(d.frameHeight.ToDouble(), 12.0);
  EXPECT_EQ(d.leftMargin.ToDouble(), 2.5);
  EXPECT_EQ(d.topMargin.ToDouble(), 1.5);
  // The height is a signed field: a LOGFONT gives the character height as a negative number, and
  // the sign must survive loading.
  EXPECT_EQ(d.printFont.lfHeight.get(), -16);
  EXPECT_EQ(d.printFont.lfWidth.get(), 0);
  EXPECT_EQ(d.printFont.lfWeight.get(), 700);
  EXPECT_EQ(d.printFont.lfItalic, 1);
  EXPECT_EQ(d.printFont.lfUnderline, 0);
  EXPECT_EQ(d.printFont.lfOutPrecision, 3);
  EXPECT_EQ(d.printFont.lfClipPrecision, 2);
  EXPECT_EQ(d.printFont.lfQuality, 2);
  EXPECT_EQ(d.printFont.lfPitchAndFamily, 0x12);
  EXPECT_EQ(d.printFont.lfFaceName.str(), "DejaVu Serif");
  EXPECT_EQ(After(d.printFont.lfFaceName, 12, 16), Bytes("\0an\0", 4));  // left from "Times New Roman"
  EXPECT_EQ(d.printTextColor, COLORREF::Rgb(0, 0, 128));
  EXPECT_EQ(d.printLineColor, COLORREF::Rgb(128, 0, 0));
  EXPECT_EQ(d.peakWidth.ToDouble(), 12.5);
  EXPECT_EQ(d.cutOffLevel.ToDouble(), 5.0);
  EXPECT_EQ(d.peakHeightMethod.get(), 981);
}

// Equality covers the unused bytes behind each text as well, so a loader or writer that cleared
// them would fail here even with every value right.
TEST_F(GoldenSettings, WrittenBackByteForByte) {
  TempFolder folder;
  ASSERT_TRUE(WriteSettings(folder.path(), settings));
  EXPECT_EQ(ReadAll(folder.path() / "merkon.ini"), golden);
}

// --- golden-run.wvd and golden-run.txt -----------------------------------------------

class GoldenRun : public ::testing::Test {
 protected:
  // The expected size comes from the point count, so a wrong DataFileSize fails here before the
  // file is decoded.
  void SetUp() override {
    golden = ReadAll(kData / "golden-run.wvd");
    ASSERT_EQ(golden.size(), DataFileSize(320));
    read = ReadDataFile(kData / "golden-run.wvd");
    ASSERT_TRUE(read) << read.error;
  }
  std::vector<std::uint8_t> golden;
  ReadResult read;
};

TEST_F(GoldenRun, Points) {
  const LoadedData& d = read.data;
  ASSERT_EQ(d.points.size(), 320u);
  EXPECT_EQ(d.capacity, 16350);
  EXPECT_EQ(d.growthStep, 0);
  // Multiples of 0.5 are exact in a Real48, so the times need no tolerance, unlike the potentials
  // below. ASSERT stops at the first wrong time instead of reporting up to 320.
  for (std::size_t k = 0; k < d.points.size(); ++k) ASSERT_EQ(d.points[k].t(), 0.5 * static_cast<double>(k)) << k;
  ExpectNearestReal48(d.points[0].potential, 0.0012345);
  ExpectNearestReal48(d.points[1].potential, -0.0004321);
  ExpectNearestReal48(d.points[2].potential, -0.00203);
  ExpectNearestReal48(d.points[30].potential, 0.15);
}

TEST_F(GoldenRun, Method) {
  const MethodRecord& m = read.data.method;
  EXPECT_EQ(m.timeMinText.str(), "0");
  EXPECT_EQ(m.timeMaxText.str(), "3 min");
  EXPECT_EQ(m.potentialMinText.str(), "-50");
  EXPECT_EQ(m.potentialMaxText.str(), "250 mV");
  // 0.002 = 1.024 * 2^-9: exponent 120, fraction round(0.024 * 2^39) = 0x03126E978D.
  EXPECT_EQ(R48Bytes(m.potentialShift), (std::array<std::uint8_t, 6>{0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03}));
  EXPECT_EQ(m.damping.get(), 25);
  EXPECT_EQ(m.period.ToDouble(), 0.5);
  EXPECT_EQ(m.description[2].str(), "River sample 7");
  EXPECT_EQ(After(m.description[2], 14, 21), Bytes("\0and 8\0", 7));
  // raw() gives the stored bytes, with the micro sign as the single byte B5; str() gives UTF-8,
  // where the same sign takes two bytes.
  EXPECT_EQ(m.description[6].raw(), "Loop 50 \xB5L, carrier 1 mL/min");  // stored as Latin-1
  EXPECT_EQ(m.description[6].str(), "Loop 50 µL, carrier 1 mL/min");
  EXPECT_EQ(m.valveProgram.cycleTimeText.str(), "20");
  EXPECT_EQ(m.valveProgram.switchTimes[2].str(), "2,1");
}

// Two ways must lead to the same bytes: encoding the loaded data directly, and writing a file from
// the series and the method made from it.
TEST_F(GoldenRun, WrittenBackByteForByte) {
  EXPECT_EQ(EncodeDataFile(read.data), golden);
  TempFolder folder;
  const auto path = folder.path() / "again.wvd";
  ASSERT_TRUE(WriteDataFile(path, read.data.ToSeries(), read.data.method));
  EXPECT_EQ(ReadAll(path), golden);
}

TEST_F(GoldenRun, TextExportEqualsTheGoldenText) {
  MethodAxes axes = DefaultAxes();
  // The export takes its units from these axes, so the method's texts must be parsed first: "3
  // min" gives the [min] column and "250 mV" the [mV] column.
  const AxesParsed parsed = ParseMethodAxes(read.data.method, axes);
  ASSERT_TRUE(parsed.time && parsed.potential);
  const auto expected = ReadAll(kData / "golden-run.txt");
  const std::string text = ExportText(read.data.ToSeries(), read.data.method, axes.time, axes.potential);
  EXPECT_EQ(text, std::string(expected.begin(), expected.end()));

  // A few lines as the export rules give them: "3 min" shows minutes with 3 + 1
  // decimals, "250 mV" millivolts with 1, the shift of 2 mV added.
  const auto line = [&](std::size_t n) {
    // Lines count from 1, so n - 1 line ends are passed, each two characters long. n must name a
    // line that exists and ends in "\r\n", since a failed find is not checked.
    std::size_t at = 0;
    for (std::size_t i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  };
  EXPECT_EQ(line(8), "Loop 50 \xB5L, carrier 1 mL/min");
  EXPECT_EQ(line(12), "Potential shift: 2.0 mV");
  EXPECT_EQ(line(13), "Damping:  25");
  EXPECT_EQ(line(14), "Period:   0.5");
  EXPECT_EQ(line(17), "[min]\t[mV]");
  EXPECT_EQ(line(18), " 0.0000\t      3.2");  // 1.2345 mV + 2 mV
  EXPECT_EQ(line(19), " 0.0083\t      1.6");  // 0.5 s; -0.4321 mV + 2 mV
  EXPECT_EQ(line(20), " 0.0167\t     -0.0");  // -0.03 mV keeps its sign
  EXPECT_EQ(line(48), " 0.2500\t    152.0");  // 15 s, 150 mV + 2 mV
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17 + 320);
}

// --- The sample run -------------------------------------------------------------------

// What a new user sees on opening resources/samples/sample-run.wvd: a baseline near 0 mV
// and a peak of about 150 mV in every 30 s cycle of the default valve program, at least
// 60 s at a period of 1 s or less.
TEST(SampleRun, IsARealLookingFiaRun) {
  const ReadResult read = ReadDataFile(kData / ".." / ".." / "resources" / "samples" / "sample-run.wvd");
  ASSERT_TRUE(read) << read.error;
  const auto& points = read.data.points;
  ASSERT_GE(points.size(), 2u);
  const double period = points[1].t() - points[0].t();
  EXPECT_LE(period, 1.0);
  EXPECT_GE(points.back().t(), 60.0);
  EXPECT_EQ(read.data.method.period.ToDouble(), period);
  const ValveProgram& valves = read.data.method.valveProgram;
  const ValveProgram defaults = DefaultValveProgram();
  EXPECT_EQ(valves.switchTimes, defaults.switchTimes);
  EXPECT_EQ(valves.cycleTimeText, defaults.cycleTimeText);
  EXPECT_EQ(read.data.method.potentialMinText, DefaultMethodRecord().potentialMinText);
  EXPECT_EQ(read.data.method.potentialMaxText, DefaultMethodRecord().potentialMaxText);
  const int cycles = static_cast<int>((points.back().t() + period) / 30.0);
  EXPECT_EQ(cycles, 4);
  for (int c = 0; c < cycles; ++c) {
    double low = 1, high = -1;
    for (const DataPoint& p : points) {
      if (p.t() < 30.0 * c || p.t() >= 30.0 * (c + 1)) continue;
      low = std::min(low, p.v());
      high = std::max(high, p.v());
    }
    EXPECT_NEAR(low, 0.0, 0.002) << "cycle " << c;
    EXPECT_NEAR(high, 0.150, 0.010) << "cycle " << c;
  }
  MethodAxes axes = DefaultAxes();
  const AxesParsed parsed = ParseMethodAxes(read.data.method, axes);
  EXPECT_TRUE(parsed.time && parsed.potential);
  EXPECT_GE(axes.time.maxValue, points.back().t());
  EXPECT_GT(axes.potential.maxValue, 0.160);
}

// --- The sample day ----------------------------------------------------------------------

// resources/samples/river: seven rows measured as a sequence on the simulated tray with
// the default line and method (four standards, a check of 1e-4 and samples of 3e-5 and
// 3e-4 mol/L), as the guide tells it. At the default method's 30 s cycles every
// injection's peak, the 1e-2 standard's three too, comes back to the carrier before the
// next one rises: with heights above the baseline before each peak, the default rule,
// every injection gives its own height, none stands on a tail, the samples come out near
// their concentrations, the check and the slope pass and nothing is told; results.csv
// holds what the calibration file gives.
TEST(SampleDay, CalibratesAsTheGuideSays) {
  const std::filesystem::path river = kData / ".." / ".." / "resources" / "samples" / "river";
  CalibrationLoad load = LoadCalibration(river / "calibration.cal");
  ASSERT_TRUE(load) << load.error;
  Calibration& c = load.calibration;
  EXPECT_EQ(c.analysis.heights, HeightRule::Baseline);
  for (const std::string& error : TakePeakHeights(c)) EXPECT_EQ(error, "");
  for (const CalibrationEntry& e : c.entries) {
    ASSERT_EQ(e.heights.size(), 3u) << e.filePath;
    ASSERT_EQ(e.places.size(), 3u) << e.filePath;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(e.places[k].injection, static_cast<int>(k) + 1) << e.filePath;
  }
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_NEAR(r.samples[0].concentration / 3e-5, 1.0, 0.01) << r.samples[0].name;
  EXPECT_NEAR(r.samples[1].concentration / 3e-4, 1.0, 0.01) << r.samples[1].name;
  ASSERT_EQ(r.checks.size(), 1u);
  EXPECT_TRUE(r.checks[0].pass) << r.checks[0].recoveryPercent;
  EXPECT_NEAR(r.slopePercent, 100.0, 0.5);
  EXPECT_TRUE(r.slopePass);
  EXPECT_FALSE(r.lackOfFit.flagged) << r.lackOfFit.p << " " << r.lackOfFit.sizePercent;
  EXPECT_TRUE(r.tails.empty());
  for (const CarryOverRow& carry : r.carryOver) EXPECT_FALSE(carry.flagged) << carry.name;
  EXPECT_EQ(r.warnings, std::vector<std::string>{});

  std::vector<ResultRow> rows;
  std::string error;
  const std::vector<std::uint8_t> csv = ReadAll(river / kResultsCsvName);
  ASSERT_TRUE(ParseResultsCsv(std::string(csv.begin(), csv.end()), rows, error)) << error;
  ASSERT_EQ(rows.size(), c.entries.size());
  for (const ResultRow& row : rows) EXPECT_EQ(row.flags, "") << row.name;
  EXPECT_EQ(rows[5].name, r.samples[0].name);
  EXPECT_DOUBLE_EQ(rows[5].concentration, r.samples[0].concentration);
  EXPECT_EQ(rows[6].name, r.samples[1].name);
  EXPECT_DOUBLE_EQ(rows[6].concentration, r.samples[1].concentration);
  EXPECT_DOUBLE_EQ(rows[4].recoveryPercent, r.checks[0].recoveryPercent);
}

}  // namespace
}  // namespace marvane
