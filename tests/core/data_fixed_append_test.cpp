#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "data/fixed_append.h"
#include "units/value_text.h"

namespace marvane {
namespace {

std::string Appended(double value, int width, int decimals) {
  std::string out = "x";
  AppendFixedText(out, value, width, decimals);
  return out.substr(1);
}

// Values where the fast path must hand over or decide carefully: exact halves, values
// one ulp beside a half, results that round to zero from below, carries into a new
// digit, magnitudes at the end of the fast range and beyond, and non-finite values.
TEST(AppendFixedText, EqualsFixedTextAtTheEdges) {
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.125,
                           0.375,
                           -0.125,
                           0.0005,
                           -0.0004,
                           -0.00049999,
                           9.9995,
                           99.95,
                           999.9999999,
                           std::nextafter(0.5, 0.0),
                           std::nextafter(0.5, 1.0),
                           std::nextafter(2.5, 3.0),
                           std::nextafter(0.125, 0.0),
                           0.1234,
                           133.4,
                           1.7e38,
                           -1.7e38,
                           4503599627370495.0,
                           4503599627370497.0,
                           1e15 + 0.5,
                           2.9e-39,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double v : values) {
    for (int decimals = -1; decimals <= 11; ++decimals) {
      for (const int width : {0, 7, 9, 40}) {
        ASSERT_EQ(Appended(v, width, decimals), FixedText(v, width, decimals))
            << v << " width " << width << " decimals " << decimals;
      }
    }
  }
}

// Many values of every magnitude the export meets, and of Real48 precision.
TEST(AppendFixedText, EqualsFixedTextOnRandomValues) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 16);
  std::uniform_int_distribution<int> decimals(0, 5);
  for (int i = 0; i < 200000; ++i) {
    double v = mantissa(random) * std::pow(10.0, exponent(random));
    if (i % 2 == 1) v = RoundToReal48(v);
    if (i % 5 == 0) v = std::round(v * 1000.0) / 1000.0;  // short decimals, near halves
    const int d = decimals(random);
    ASSERT_EQ(Appended(v, 9, d), FixedText(v, 9, d)) << v << " decimals " << d;
  }
}

// Values at and within a few ulps of a half at every number of decimals, where the
// rounding is settled from the product's exact error: exact halves go to the even
// neighbour as in printf, their neighbours the way they lie. Also far from zero, where
// the integer part has up to 15 digits.
TEST(AppendFixedText, EqualsFixedTextBesideEveryHalf) {
  std::mt19937_64 random(777);
  std::uniform_int_distribution<std::int64_t> whole(0, 999999);
  for (int decimals = 0; decimals <= 9; ++decimals) {
    for (int i = 0; i < 4000; ++i) {
      const double scale = std::pow(10.0, decimals);
      const double magnitude = i % 4 == 0 ? std::pow(10.0, i % 16) : 1.0;
      const double half = (static_cast<double>(whole(random)) * magnitude + 0.5) / scale;
      double v = half;
      for (int step = 0; step < i % 4; ++step) v = std::nextafter(v, i % 8 < 4 ? 0.0 : 1e300);
      if (i % 3 == 0) v = -v;
      ASSERT_EQ(Appended(v, 9, decimals), FixedText(v, 9, decimals)) << v << " decimals " << decimals;
    }
  }
}

// What WriteFixedText leaves to FixedText: more than 9 decimals, values that are not
// finite or too large once scaled. It writes nothing for them.
TEST(WriteFixedText, LeavesOnlyTheLongWayToFixedText) {
  char text[kFixedTextRoom + 1] = "untouched";
  EXPECT_EQ(WriteFixedText(text, 1.5, 0, 10), nullptr);
  EXPECT_EQ(WriteFixedText(text, std::numeric_limits<double>::infinity(), 0, 2), nullptr);
  EXPECT_EQ(WriteFixedText(text, std::numeric_limits<double>::quiet_NaN(), 0, 2), nullptr);
  EXPECT_EQ(WriteFixedText(text, 4503599627370496.0, 0, 0), nullptr);
  EXPECT_EQ(WriteFixedText(text, -45035997.0, 0, 8), nullptr);
  EXPECT_STREQ(text, "untouched");
  // The largest of the fast range, with every digit and the widest room.
  char* end = WriteFixedText(text, -4503599.627370495, 0, 9);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(text, end), FixedText(-4503599.627370495, 0, 9));
  end = WriteFixedText(text, -0.25, kFixedTextRoom, 1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(text, end), FixedText(-0.25, kFixedTextRoom, 1));
}

}  // namespace
}  // namespace marvane
