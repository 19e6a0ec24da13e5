#include "data/text_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "test_support.h"

namespace marvane {
namespace {

// Binary mode keeps each CR LF pair as it stands in the file. A file that cannot be opened gives
// an empty string, not a failure.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of an export; every line must end with CR LF and hold no other CR or LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // ADD_FAILURE lets the function go on and return a value, which a fatal ASSERT could not do
      // here. The unfinished rest is reported but not added to the lines.
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, end - start);
    // The search above stops only at a full CR LF pair, so a lone LF, as in "a\nb\r\n", would
    // otherwise pass as part of a line.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The unit stands in the max text alone: "0" and "100 s" give an axis in seconds. A failed parse
// is reported, and the test goes on with the range as the parser left it.
AxisRange Time(const char* min, const char* max) {
  AxisRange r;
  EXPECT_TRUE(ParseTimeRange(min, max, r)) << min << " / " << max;
  return r;
}

AxisRange Potential(const char* min, const char* max) {
  AxisRange r;
  EXPECT_TRUE(ParsePotentialRange(min, max, r)) << min << " / " << max;
  return r;
}

// Takes seconds and volts whatever units the axes show; the export does the conversion.
PointSeries OnePoint(double t, double v) {
  PointSeries s;
  s.Append(DataPoint::Make(t, v));
  return s;
}

TEST(TextExport, DefaultAxesExample) {
  const std::string text =
      ExportText(OnePoint(0, 0.1234), DefaultMethodRecord(), Time("0", "100 s"), Potential("-1", "1 V"));
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 18u);
  // Skips the title and the ten description lines, which leaves seven: shift, damping, period, an
  // empty line, names, units and the point.
  const std::vector<std::string> tail(lines.begin() + 11, lines.end());
  const std::vector<std::string> expected = {"Potential shift: 0.000 V", "Damping:  0", "Period:   1.0",     "",
                                             "Time\tPotential",          "[s]\t[V]",    "   0.00\t    0.123"};
  EXPECT_EQ(tail, expected);
}

// The header: labels, description lines as stored (also bytes above 127, the Latin-1
// bytes of texts set as UTF-8, without what stands after their terminators), damping as
// a whole number, period with one decimal.
TEST(TextExport, HeaderLines) {
  MethodRecord m = DefaultMethodRecord();
  m.description[0].set("1996.03.07");
  m.description[1].set("9:05:07");
  m.description[2].set("River water, long sample name");
  // Goes over a longer name, so that nothing of "long sample name" may reach the Name line. The
  // two UTF-8 bytes C3 A9 must come out as the single byte E9.
  ASSERT_TRUE(m.description[2].set("River \xC3\xA9"));  // é
  m.description[3].set("Ann");
  ASSERT_TRUE(m.description[5].set("50 \xC2\xB5L sample loop"));  // µ
  // These two bytes are not valid UTF-8, so they are stored with setRaw and must come out
  // unchanged.
  m.description[7].setRaw("\x80\xFF as stored");
  m.description[9].set("last\tline");
  // Lies outside the 0 to 100 % that loading accepts; the export writes the stored number and does
  // not clamp it.
  m.damping.set(-35);
  m.period = *Real48::FromDouble(0.5);
  m.potentialShift = *Real48::FromDouble(-0.0126);
  const auto lines = Lines(ExportText(PointSeries{}, m, Time("0", "100 s"), Potential("-1", "1 V")));
  const std::vector<std::string> expected = {"Marvane",
                                             "Date: 1996.03.07",
                                             "Time: 9:05:07",
                                             "Name: River \xE9",
                                             "Operator: Ann",
                                             "",
                                             "50 \xB5L sample loop",
                                             "",
                                             "\x80\xFF as stored",
                                             "",
                                             "last\tline",
                                             "Potential shift: -0.013 V",
                                             "Damping:  -35",
                                             "Period:   0.5",
                                             "",
                                             "Time\tPotential",
                                             "[s]\t[V]"};
  EXPECT_EQ(lines, expected);
}

// A period of a quarter second is written as the period dialog shows it.
TEST(TextExport, PeriodWithTheDecimalsItNeeds) {
  // One decimal is the least, so 2 gives "2.0", while 0.25 needs two and 0.055 three. 0.055 has no
  // exact binary form, so the stored value must still come out in its short form.
  for (const auto& [period, expected] :
       {std::pair{0.25, "Period:   0.25"}, std::pair{0.055, "Period:   0.055"}, std::pair{2.0, "Period:   2.0"}}) {
    MethodRecord m = DefaultMethodRecord();
    m.period = Real48::Saturating(period);
    const auto lines = Lines(ExportText(PointSeries{}, m, Time("0", "100 s"), Potential("-1", "1 V")));
    // Guards the index below: title, ten description lines, shift and damping come before the
    // period at 13.
    ASSERT_GT(lines.size(), 13u);
    EXPECT_EQ(lines[13], expected);
  }
}

TEST(TextExport, EmptySeriesGivesTheHeaderOnly) {
  const std::string text = ExportText(PointSeries{}, DefaultMethodRecord(), Time("0", "100 s"), Potential("-1", "1 V"));
  EXPECT_EQ(Lines(text).size(), 17u);
  // The last nine characters are the unit line with its CR LF, so nothing may follow it.
  EXPECT_EQ(text.substr(text.size() - 9), "[s]\t[V]\r\n");
}

// Point lines in the axes' display units: time with one decimal more than its axis in
// width 7, potential with the shift added in width 9; longer numbers in full.
TEST(TextExport, PointLinesInDisplayUnits) {
  struct Case {
    const char* timeMin;
    const char* timeMax;
    const char* potentialMin;
    const char* potentialMax;
    double shift;
    double t;
    double v;
    const char* shiftLine;
    const char* unitLine;
    const char* pointLine;
  };
  // Worked values: 90 s / 60 = 1.50 min; (0.1234 + 0.01) V = 133.4 mV; (1234567 - 2.7) V =
  // 1234.564 kV. The time 12345.68 has eight characters and pushes past its width of 7 instead of
  // being cut.
  const Case cases[] = {
      {"0", "120 min", "-1", "1 V", 0, 90, 0.1234, "Potential shift: 0.000 V", "[min]\t[V]", "   1.50\t    0.123"},
      {"0", "100 s", "-500", "500 mV", 0.01, 0, 0.1234, "Potential shift: 10.0 mV", "[s]\t[mV]", "   0.00\t    133.4"},
      {"0", "100 s", "-1", "1 V", 0, 12345.678, -0.5, "Potential shift: 0.000 V", "[s]\t[V]", "12345.68\t   -0.500"},
      {"0", "2 s", "-2", "2 kV", -2.7, 1.5, 1234567.0, "Potential shift: -0.003 kV", "[s]\t[kV]", " 1.5000\t 1234.564"},
      {"0", "500 ms", "0", "20 uV", 0, 0.25, 12.5e-6, "Potential shift: 0.00 uV", "[ms]\t[uV]", " 250.00\t    12.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointLine);
    MethodRecord m = DefaultMethodRecord();
    m.potentialShift = *Real48::FromDouble(c.shift);
    const auto lines =
        Lines(ExportText(OnePoint(c.t, c.v), m, Time(c.timeMin, c.timeMax), Potential(c.potentialMin, c.potentialMax)));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[11], c.shiftLine);
    EXPECT_EQ(lines[16], c.unitLine);
    EXPECT_EQ(lines[17], c.pointLine);
  }
}

TEST(TextExport, PointsInSeriesOrder) {
  PointSeries s;
  // At i = 0 the potential is negative zero, which must be written as 0.000 without a sign.
  for (int i = 0; i < 5; ++i) s.Append(DataPoint::Make(i * 0.5, -0.25 * i));
  const auto lines = Lines(ExportText(s, DefaultMethodRecord(), Time("0", "100 s"), Potential("-1", "1 V")));
  const std::vector<std::string> points(lines.begin() + 17, lines.end());
  const std::vector<std::string> expected = {"   0.00\t    0.000", "   0.50\t   -0.250", "   1.00\t   -0.500",
                                             "   1.50\t   -0.750", "   2.00\t   -1.000"};
  EXPECT_EQ(points, expected);
}

// One free byte per point plus 1000, whatever the size of the text; an amount that
// cannot be told is not too little.
TEST(TextExport, FreeSpaceRule) {
  struct Case {
    std::optional<std::uintmax_t> freeBytes;
    std::size_t points;
    bool lacks;
    bool fits;
  };
  // The two answers are not opposites: with an unknown amount both are false. The limit itself is
  // enough: 200 points need 1200 bytes, so 1199 lacks and 1200 fits.
  const Case cases[] = {{std::nullopt, 0, false, false}, {999, 0, true, false},    {1000, 0, false, true},
                        {1199, 200, true, false},        {1200, 200, false, true}, {std::nullopt, 200, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.freeBytes ? std::to_string(*c.freeBytes) : "unknown") << " / " << c.points);
    EXPECT_EQ(TextExportLacksFreeSpace(c.freeBytes, c.points), c.lacks);
    EXPECT_EQ(TextExportFitsFreeSpace(c.freeBytes, c.points), c.fits);
  }
}

TEST(TextExport, WritesTheExportOrNothing) {
  test::TempFolder dir;
  const auto path = dir.path() / "run.txt";
  PointSeries s;
  // 200 points put the limit at exactly 1200 bytes. Their lines alone take 200 * 19 = 3800 bytes,
  // so the write that succeeds with 1200 shows that the text's real size is not what counts.
  for (int i = 0; i < 200; ++i) s.Append(DataPoint::Make(i, 0.001 * i));
  const MethodRecord m = DefaultMethodRecord();
  const AxisRange t = Time("0", "100 s");
  const AxisRange p = Potential("-1", "1 V");

  const WriteResult full = WriteTextExport(path, s, m, t, p, 1199);
  EXPECT_EQ(full.outcome, WriteOutcome::FullDisk);
  EXPECT_EQ(full.error, "Only 1199 bytes free for " + path.string() + ".");
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(WriteTextExport(path, s, m, t, p, 1200));
  EXPECT_EQ(ReadText(path), ExportText(s, m, t, p));
  ASSERT_TRUE(WriteTextExport(path, s, m, t, p));
  EXPECT_EQ(ReadText(path), ExportText(s, m, t, p));
  // Without this the next comparison could be met by the file of the write before.
  std::filesystem::remove(path);
  // An unknown amount does not stop the write, although TextExportFitsFreeSpace is false for it.
  ASSERT_TRUE(WriteTextExport(path, s, m, t, p, std::nullopt));
  EXPECT_EQ(ReadText(path), ExportText(s, m, t, p));

  // The free space of a folder that does not exist cannot be told; the write says why.
  const auto missing = dir.path() / "missing";
  const WriteResult failed = WriteTextExport(missing / "run.txt", s, m, t, p);
  EXPECT_EQ(failed.outcome, WriteOutcome::Failed);
  EXPECT_EQ(failed.error, "Cannot create a file in the folder " + missing.string() + ": No such file or directory");
}

TEST(TextExport, MethodAxesKeepTheRangeOfATextThatDoesNotParse) {
  const MethodAxes defaults = DefaultAxes();
  EXPECT_EQ(defaults.time.unitName, "s");
  EXPECT_EQ(defaults.time.decimals, 1);
  EXPECT_EQ(defaults.time.maxValue, 100);
  EXPECT_EQ(defaults.potential.unitName, "mV");
  EXPECT_EQ(defaults.potential.decimals, 1);
  EXPECT_NEAR(defaults.potential.minValue, -0.1, 1e-12);

  MethodRecord m = DefaultMethodRecord();
  m.timeMaxText.set("100");  // the max text needs a unit
  m.potentialMinText.set("-1");
  m.potentialMaxText.set("1 V");
  MethodAxes axes = defaults;
  const AxesParsed parsed = ParseMethodAxes(m, axes);
  EXPECT_FALSE(parsed.time);
  EXPECT_TRUE(parsed.potential);
  EXPECT_EQ(axes.time.unitName, "s");
  EXPECT_EQ(axes.time.maxValue, 100);
  EXPECT_EQ(axes.potential.unitName, "V");
  EXPECT_EQ(axes.potential.decimals, 3);
  EXPECT_EQ(axes.potential.minValue, -1);
}

}  // namespace
}  // namespace marvane
