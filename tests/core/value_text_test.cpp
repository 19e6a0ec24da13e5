#include "units/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace marvane {
namespace {

// Parsed values are Real48 values: exact images of some Real48, and within the Real48
// precision (2^-40 relative, with the rounding of the unit factor) of the decimal value.
void ExpectStoredNear(double actual, double expected, const std::string& what) {
  EXPECT_EQ(RoundToReal48(actual), actual) << what << " is not a Real48 value";
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 4e-12) << what;
}

AxisRange Sentinel() {
  AxisRange r;
  r.minValue = 11;
  r.maxValue = 22;
  r.magnitude = 33;
  r.decimals = 3;
  r.unitFactor = 44;
  r.unitName = "old";
  return r;
}

void ExpectSentinel(const AxisRange& r, const std::string& what) {
  EXPECT_EQ(r.minValue, 11) << what;
  EXPECT_EQ(r.maxValue, 22) << what;
  EXPECT_EQ(r.magnitude, 33) << what;
  EXPECT_EQ(r.decimals, 3) << what;
  EXPECT_EQ(r.unitFactor, 44) << what;
  EXPECT_EQ(r.unitName, "old") << what;
}

TEST(UnitTables, OrderNamesAndRealFactors) {
  struct Expected {
    const char* name;
    double decimal;
  };
  const std::vector<Expected> time = {{"s", 1},     {"min", 60},  {"h", 3600},  {"ms", 1e-3},
                                      {"us", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}};
  const std::vector<Expected> potential = {{"V", 1}, {"mV", 1e-3}, {"uV", 1e-6}, {"kV", 1e3}};
  const auto check = [](std::span<const UnitEntry> table, const std::vector<Expected>& expected) {
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_STREQ(table[i].name, expected[i].name) << i;
      // The nearest Real48, not the nearest double: 1e-3 is off by about 5.5e-13 relative.
      EXPECT_EQ(table[i].factor, RoundToReal48(expected[i].decimal)) << expected[i].name;
    }
  };
  check(TimeUnits(), time);
  check(PotentialUnits(), potential);
  EXPECT_NE(TimeUnits()[3].factor, 1e-3);
}

TEST(ParseNumber, AcceptedTexts) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0},
      {"-0", 0},
      {"   12", 12},
      {"+3.5", 3.5},
      {"-2", -2},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-.", 0},
      {".e5", 0},
      {"00012", 12},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+1", 25},
      {"-1.25E0004", -12500},
      {"0.1", 0.1},                              // the nearest double, correctly rounded
      {"9007199254740993", 9007199254740992.0},  // halfway between doubles: to even
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e-40", 1e-40},  // below the smallest Real48: stored later as 0
      {"1e-400", 0},     // below even the double range
      {"-1e-4998", 0},   // the largest exponent allowed
      {"0e4998", 0},
      {"1.7014118346039e38", 1.7014118346039e38},  // rounds down to the largest Real48
      {"-1.7014118346039e38", -1.7014118346039e38},
  };
  for (const auto& [text, expected] : cases) {
    double value = -99;
    EXPECT_TRUE(ParseNumber(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
}

TEST(ParseNumber, RefusedTextsLeaveTheValue) {
  const char* cases[] = {
      "",        " ",      "+",     "-",   "e5",  "1 ",    " 1 ",
      "1,5",     "1.2.3",  "1..",   "1e",  "1e+", "1e-",   "1e4999",
      "1e-4999", "1e5000", "1e1.5", "--1", "+-1", "1x",    "\t1",
      "1\t",     "0x10",   "$10",   "inf", "nan", "1e400", "1.701411834604e38",
      "-2e38",   "1 e3",   "1e 3",  "- 1",
  };
  for (const char* text : cases) {
    double value = -99;
    EXPECT_FALSE(ParseNumber(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, -99) << text;
  }
}

TEST(ParseInteger, AcceptedTexts) {
  const std::pair<const char*, std::int16_t> cases[] = {
      {"0", 0},           {"  42", 42},       {"+7", 7},        {"-35", -35},  {"007", 7},
      {"32767", 32767},   {"-32768", -32768}, {"$7FFF", 32767}, {"$ff", 255},  {"$aB", 171},
      {"-$8000", -32768}, {"$0", 0},          {"  -$10", -16},  {"$00001", 1},
  };
  for (const auto& [text, expected] : cases) {
    std::int16_t value = 99;
    EXPECT_TRUE(ParseInteger(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
}

TEST(ParseInteger, RefusedTextsLeaveTheValue) {
  const char* cases[] = {"",
                         " ",
                         "-",
                         "+",
                         "$",
                         "-$",
                         "32768",
                         "-32769",
                         "$8000",
                         "$FFFF",
                         "1.0",
                         "12 ",
                         "1e2",
                         "$G",
                         "0x10",
                         "1,0",
                         "--1",
                         "$-1",
                         "\t5",
                         "99999999999999999999",
                         "$FFFFFFFFFFFFFFFFFFFF",
                         "1 2"};
  for (const char* text : cases) {
    std::int16_t value = 99;
    EXPECT_FALSE(ParseInteger(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 99) << text;
  }
}

struct RangeCase {
  const char* minText;
  const char* maxText;
  bool potential;
  double minValue;
  double maxValue;
  int decimals;
  const char* unitName;
  double unitFactor;  // decimal value; the stored factor is its nearest Real48
};

TEST(ParseAxisRange, WorkedExamplesAndUnitSearch) {
  const RangeCase cases[] = {
      {"0", "100 s", false, 0, 100, 1, "s", 1},
      {"500 ms", "2 s", false, 0.5, 2, 1, "s", 1},  // decimals from the raw 500
      {"5", "20 min", false, 300, 1200, 2, "min", 60},
      {"-1", "1 V", true, -1, 1, 3, "V", 1},
      {"-500", "500 mV", true, -0.5, 0.5, 1, "mV", 1e-3},  // plain min takes the max unit
      // Spaces anywhere are removed before the search.
      {"1ms", "2 s", false, 1e-3, 2, 3, "s", 1},
      {"1 ms", "2 s", false, 1e-3, 2, 3, "s", 1},
      {" 1 m s", "2 s", false, 1e-3, 2, 3, "s", 1},
      {"0", " 1 0 0 s ", false, 0, 100, 1, "s", 1},
      // The unit may stand anywhere.
      {"s 5", "20 s", false, 5, 20, 2, "s", 1},
      {"5s", "20 s", false, 5, 20, 2, "s", 1},
      {"5s0", "100 s", false, 50, 100, 1, "s", 1},
      {"1e3 ms", "2 s", false, 1, 2, 0, "s", 1},
      {".5 s", "2 s", false, 0.5, 2, 3, "s", 1},
      {"5. s", "20 s", false, 5, 20, 2, "s", 1},
      // Reversed ends are kept as they are.
      {"10 s", "0 s", false, 10, 0, 2, "s", 1},
      {"1 h", "90 min", false, 3600, 5400, 2, "min", 60},
      {"0", "2 h", false, 0, 7200, 3, "h", 3600},
      {"-5", "5 us", false, -5e-6, 5e-6, 3, "us", 1e-6},
      {"0", "250 ns", false, 0, 2.5e-7, 1, "ns", 1e-9},
      {"0", "0.5 ps", false, 0, 5e-13, 4, "ps", 1e-12},
      {"-500 mV", "1 V", true, -0.5, 1, 1, "V", 1},
      {"0", "2 kV", true, 0, 2000, 3, "kV", 1e3},
      {"-5 uV", "5uV", true, -5e-6, 5e-6, 3, "uV", 1e-6},
      {"1e-40 s", "1 s", false, 0, 1, 3, "s", 1},  // below the smallest Real48: 0
      // At most 20 characters of each text count; the unit here ends at character 20.
      {"0", "100                s", false, 0, 100, 1, "s", 1},
  };
  for (const RangeCase& c : cases) {
    const std::string what = std::string(c.minText) + " / " + c.maxText;
    AxisRange r = Sentinel();
    ASSERT_TRUE(c.potential ? ParsePotentialRange(c.minText, c.maxText, r) : ParseTimeRange(c.minText, c.maxText, r))
        << what;
    ExpectStoredNear(r.minValue, c.minValue, what + " min");
    ExpectStoredNear(r.maxValue, c.maxValue, what + " max");
    EXPECT_EQ(r.magnitude, std::fmax(std::fabs(r.minValue), std::fabs(r.maxValue))) << what;
    EXPECT_EQ(r.decimals, c.decimals) << what;
    EXPECT_EQ(r.unitName, c.unitName) << what;
    EXPECT_EQ(r.unitFactor, RoundToReal48(c.unitFactor)) << what;
  }
}

TEST(ParseAxisRange, RefusedTextsLeaveTheRange) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"1 s", "100", false},      // the max text needs a unit
      {"3 mins", "10 s", false},  // "ns" is found first and "3mi" is no number
      {"0", "3 mins", false},
      {"s", "10 s", false},  // only a unit
      {"0", "s", false},
      {"1,5 s", "10 s", false},
      {"0", "1,5 s", false},
      {"1\ts", "10 s", false},  // tabs are not removed
      {"0", "1 x", false},
      {"x", "1 s", false},
      {"", "1 s", false},
      {"0", "", false},
      {"5", "5 s", false},       // equal ends
      {"60 s", "1 min", false},  // equal once scaled
      {"3600 s", "1 h", false},
      {"1e-40 s", "1e-41 s", false},  // both are stored as 0
      {"-0", "0 s", false},
      {"1 V", "1 V", true},
      {"0", "1 v", true},  // unit names are case-sensitive
      {"1 v", "2 V", true},
      {"0", "10 s", true},  // a time unit on a potential axis
      {"0", "1 V", false},
      {"0", "1e38 h", false},  // beyond the largest Real48 once scaled
      {"-1e38 min", "1 s", false},
      {"0", "1e38 kV", true},
      {"0", "2e38 s", false},
      {"0", "100                 s", false},  // the unit is cut off at character 20
      {"                    5 s", "10 s", false},
  };
  for (const auto& [minText, maxText, potential] : cases) {
    const std::string what = std::string(minText) + " / " + maxText;
    AxisRange r = Sentinel();
    EXPECT_FALSE(potential ? ParsePotentialRange(minText, maxText, r) : ParseTimeRange(minText, maxText, r)) << what;
    ExpectSentinel(r, what);
  }
}

TEST(ParseAxisRange, DecimalsThresholds) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"0", "0.5 s", 4},   {"0", "0.9999 s", 4}, {"0", "1 s", 3},       {"0", "9.99 s", 3},     {"0", "10 s", 2},
      {"0", "99.9 s", 2},  {"0", "100 s", 1},    {"0", "999.9 s", 1},   {"0", "1000 s", 0},     {"0", "5e4 s", 0},
      {"-1000", "1 s", 0}, {"-10", "0.5 s", 2},  {"-0.5", "0.5 ms", 4}, {"0.5 min", "1 ms", 3},  // raw numbers,
                                                                                                 // whatever their units
  };
  for (const auto& [minText, maxText, decimals] : cases) {
    AxisRange r;
    ASSERT_TRUE(ParseTimeRange(minText, maxText, r)) << minText << " / " << maxText;
    EXPECT_EQ(r.decimals, decimals) << minText << " / " << maxText;
  }
}

TEST(ParsePotentialValue, Texts) {
  const std::pair<const char*, double> accepted[] = {
      {"10 mV", 0.01}, {"1V", 1}, {" -2 kV", -2000}, {"5uV", 5e-6}, {"mV 3", 3e-3}, {"- 1 2 . 5 m V", -12.5e-3},
  };
  for (const auto& [text, expected] : accepted) {
    double volts = -99;
    ASSERT_TRUE(ParsePotentialValue(text, volts)) << text;
    EXPECT_NEAR(volts, expected, std::fabs(expected) * 4e-12) << text;
  }
  const char* refused[] = {"0", "1 v", "mV", "", "1,5 V", "1 s", "V V", "1e38 kV", "1e39 mV", "1\tV"};
  for (const char* text : refused) {
    double volts = -99;
    EXPECT_FALSE(ParsePotentialValue(text, volts)) << text;
    EXPECT_EQ(volts, -99) << text;
  }
}

TEST(FixedText, RoundingPaddingAndSign) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      // Exact binary halves go to the even neighbour.
      {0.125, 0, 2, "0.12"},
      {0.375, 0, 2, "0.38"},
      {2.5, 0, 0, "2"},
      {3.5, 0, 0, "4"},
      {-2.5, 0, 0, "-2"},
      {-0.125, 0, 2, "-0.12"},
      // Not halves in binary: the exact value decides.
      {0.12500000000000003, 0, 2, "0.13"},
      {1.005, 0, 2, "1.00"},  // 1.00499999999999989...
      {2.675, 0, 2, "2.67"},  // 2.67499999999999982...
      {0.1, 0, 1, "0.1"},
      {12.5, 0, 1, "12.5"},
      {100, 0, 0, "100"},
      {0, 0, 0, "0"},
      {0, 0, 3, "0.000"},
      {-1, 0, 4, "-1.0000"},
      {9.9996, 0, 3, "10.000"},
      // Padding to the width, and longer texts in full.
      {-0.25, 9, 3, "   -0.250"},
      {1.5, 7, 2, "   1.50"},
      {1.5, 4, 2, "1.50"},
      {12345.678, 7, 2, "12345.68"},
      {123456, 3, 0, "123456"},
      {1e20, 0, 1, "100000000000000000000.0"},
      {Real48::kLargest, 0, 0, "170141183460314489226776631181521715200"},
      // A value below zero keeps its sign where its digits round to zero; -0 itself has none.
      {-0.0, 0, 3, "0.000"},
      {-0.0004, 0, 3, "-0.000"},
      {-0.0004, 7, 3, " -0.000"},
      {-0.4, 0, 0, "-0"},
      {-0.0005, 0, 3, "-0.001"},  // -0.000500000000000000010...
      {-0.5, 0, 0, "-0"},         // a half to even
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.width, c.decimals), c.expected) << c.value << " " << c.width << " " << c.decimals;
  }
}

TEST(TrimmedFixedText, DropsTrailingZerosDownToTheLeastDecimals) {
  struct Case {
    double value;
    int minDecimals;
    int maxDecimals;
    const char* expected;
  };
  const Case cases[] = {
      {12.5, 0, 6, "12.5"}, {12, 0, 6, "12"},      {12, 1, 6, "12.0"},    {0.0000004, 0, 6, "0"},
      {-2.5, 0, 3, "-2.5"}, {100, 2, 2, "100.00"}, {0.125, 0, 2, "0.12"}, {7, 3, 1, "7.000"},  // max raised to min
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimmedFixedText(c.value, c.minDecimals, c.maxDecimals), c.expected)
        << c.value << " " << c.minDecimals << " " << c.maxDecimals;
}

// Periods as the stored Real48 values the period dialog gives: the decimals they need,
// one at least, three at most.
TEST(PeriodText, AsManyDecimalsAsNeededFromOneToThree) {
  const std::pair<double, const char*> cases[] = {
      {1, "1.0"},     {100, "100.0"},   {0.5, "0.5"},     {0.1, "0.1"},    {0.25, "0.25"},    {0.055, "0.055"},
      {0.05, "0.05"}, {12.34, "12.34"}, {2.125, "2.125"}, {0.0004, "0.0"}, {1.2344, "1.234"}, {9.9996, "10.0"},
  };
  for (const auto& [value, expected] : cases) {
    const double stored = Real48::Saturating(value).ToDouble();
    EXPECT_EQ(PeriodText(stored), expected) << value;
  }
}

// The run's status and a sequence's share one time left: rounded up to whole seconds,
// differing only under a minute.
TEST(TimeLeftText, RoundsUpAndGrowsAnHourField) {
  const std::tuple<double, const char*, const char*> cases[] = {
      {0, "0 s left", "0:00 left"},
      {-3, "0 s left", "0:00 left"},
      {std::nan(""), "0 s left", "0:00 left"},
      {0.2, "1 s left", "0:01 left"},
      {1.0 + 1e-12, "1 s left", "0:01 left"},  // rounding, not time
      {41, "41 s left", "0:41 left"},
      {59.5, "1:00 left", "1:00 left"},
      {60, "1:00 left", "1:00 left"},
      {725, "12:05 left", "12:05 left"},
      {3599.01, "1:00:00 left", "1:00:00 left"},
      {3723, "1:02:03 left", "1:02:03 left"},
      {36000, "10:00:00 left", "10:00:00 left"},
      {1e300, "1000:00:00 left", "1000:00:00 left"},
  };
  for (const auto& [seconds, inSeconds, asClock] : cases) {
    EXPECT_EQ(TimeLeftText(seconds, TimeLeftForm::Seconds), inSeconds) << seconds;
    EXPECT_EQ(TimeLeftText(seconds, TimeLeftForm::Clock), asClock) << seconds;
  }
}

TEST(AxisValueText, WritesInTheDisplayUnitAndParsesBack) {
  AxisRange time;
  ASSERT_TRUE(ParseTimeRange("0", "100 s", time));
  EXPECT_EQ(AxisValueText(time, 12.5), "12.5 s");

  AxisRange minutes;
  ASSERT_TRUE(ParseTimeRange("5", "20 min", minutes));
  EXPECT_EQ(AxisValueText(minutes, 750), "12.50 min");

  AxisRange millivolts;
  ASSERT_TRUE(ParsePotentialRange("-500", "500 mV", millivolts));
  EXPECT_EQ(AxisValueText(millivolts, -0.25), "-250.0 mV");
  EXPECT_EQ(AxisValueText(millivolts, millivolts.minValue), "-500.0 mV");

  // A text written for any unit reads back with that unit and (to its decimals) that value.
  const std::pair<const char*, double> axes[] = {{"2 s", 1.25},      {"20 min", 330},  {"2 h", 4500},
                                                 {"500 ms", 0.125},  {"5 us", 2.5e-6}, {"250 ns", 1.5e-7},
                                                 {"0.5 ps", 2.5e-13}};
  for (const auto& [maxText, value] : axes) {
    AxisRange r;
    ASSERT_TRUE(ParseTimeRange("0", maxText, r)) << maxText;
    const std::string text = AxisValueText(r, value);
    AxisRange back;
    ASSERT_TRUE(ParseTimeRange("0", text, back)) << text;
    EXPECT_EQ(back.unitName, r.unitName) << text;
    EXPECT_NEAR(back.maxValue, value, std::fabs(value) * 1e-11) << text;
  }
}

TEST(CalendarTexts, DateAndTimeOfDay) {
  const std::tuple<CalendarTime, const char*, const char*> cases[] = {
      {{1996, 3, 7, 9, 5, 7}, "1996.03.07", "9:05:07"},
      {{2024, 12, 31, 23, 59, 0}, "2024.12.31", "23:59:00"},
      {{2001, 10, 1, 0, 0, 9}, "2001.10.01", "0:00:09"},
      {{987, 1, 10, 10, 10, 59}, "987.01.10", "10:10:59"},
  };
  for (const auto& [when, date, time] : cases) {
    EXPECT_EQ(CurrentDateText(when), date);
    EXPECT_EQ(CurrentTimeText(when), time);
  }
}

TEST(CalendarTexts, LocalNowIsTheSystemClock) {
  // The clock may pass a second boundary during the call: either side matches.
  const auto local = [](std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return CalendarTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  };
  const std::time_t before = std::time(nullptr);
  const CalendarTime now = LocalNow();
  const std::time_t after = std::time(nullptr);
  const auto same = [](const CalendarTime& a, const CalendarTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
  };
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) matched = same(now, local(t));
  EXPECT_TRUE(matched) << CurrentDateText(now) << " " << CurrentTimeText(now);
  EXPECT_GE(now.year, 2020);
}

}  // namespace
}  // namespace marvane
