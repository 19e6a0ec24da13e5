/*
 * Checks the six-byte real format in both directions, together with its rounding and its range.
 * Known byte images and a decoder written out from the formula pin the format down; random images
 * then show that encoding undoes decoding, and the quick rounding functions are held against the
 * encoder. Random input starts from fixed seeds, so a failure comes back on the next run. The last
 * test covers RoundHalfEven, which rounds to 32-bit integers.
 */
#include "common/real48.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace marvane {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

// Byte 0 is the exponent plus 129, bytes 1 to 5 hold the fraction from its low byte up, and the
// top bit of byte 5 is the sign. Thus -2.5 = -1.25 * 2^1 gives 0x82 in front, and 0x20 for the
// quarter plus 0x80 for the sign give 0xA0 at the end.
struct Case {
  double value;
  Bytes bytes;
};

TEST(Real48, EncodesKnownValues) {
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {16.0, {0x85, 0, 0, 0, 0, 0}},
      {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
      {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {0x1.fffffffffep+126, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {0x1p-128, {0x01, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto r = Real48::FromDouble(c.value);
    ASSERT_TRUE(r.has_value()) << c.value;
    EXPECT_EQ(r->bytes, c.bytes) << c.value;
    // 0.1 is the one value here that 39 fraction bits cannot hold, so it decodes to its nearest
    // neighbour. Both zeros encode to six zero bytes.
    EXPECT_EQ(r->ToDouble(), c.value == 0.1 ? 0.10000000000002274 : (c.value == 0 ? 0.0 : c.value));
  }
}

TEST(Real48, RoundsToNearestWithTiesToEven) {
  const double ulp = std::ldexp(1.0, -39);                     // one step of the fraction at 1.0
  EXPECT_EQ(RoundToReal48(1.0 + ulp / 2), 1.0);                // tie, 1.0 is even
  EXPECT_EQ(RoundToReal48(1.0 + 3 * ulp / 2), 1.0 + 2 * ulp);  // tie, goes up to even
  EXPECT_EQ(RoundToReal48(1.0 + ulp * 0.51), 1.0 + ulp);
  EXPECT_EQ(RoundToReal48(1.0 + ulp * 0.49), 1.0);
  EXPECT_EQ(RoundToReal48(-(1.0 + 3 * ulp / 2)), -(1.0 + 2 * ulp));
  // Rounding up across a power of two moves the exponent.
  EXPECT_EQ(RoundToReal48(2.0 - ulp / 4), 2.0);
  // The nearest values are 2.0 - ulp and 2.0, and the second is closer, so the exponent byte goes
  // from 0x81 to 0x82.
  EXPECT_EQ(Real48::FromDouble(2.0 - ulp / 4)->bytes[0], 0x82);
}

// RoundToReal48 and FitsReal48 take a short way for most values; they must answer as
// the encoder does for every kind of double: both signs, ties, and the exponents at and
// around both ends of the range.
TEST(Real48, QuickRoundingAgreesWithTheEncoder) {
  // The shifts and xors below would turn a zero state into zero for ever, so the start value must
  // not be zero.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // -1023 gives the subnormal doubles. The groups near -128 and 126 surround the smallest and
  // largest exponents the format has.
  for (int exponent : {-1023, -1022, -200, -130, -129, -128, -127, -126, -1, 0, 1, 60, 124, 125, 126, 127, 128, 1024}) {
    for (int i = 0; i < 4000; ++i) {
      std::uint64_t fraction = next() & ((std::uint64_t{1} << 52) - 1);
      // A double has 52 fraction bits and the format 39, so 13 are dropped. Clearing those and
      // setting 0x1000, the highest of them, leaves exactly half a step.
      if (i % 4 == 1) fraction = (fraction & ~std::uint64_t{0x1FFF}) | 0x1000;  // a tie
      if (i % 4 == 2) fraction |= 0x1FFF;                                       // rounds up, maybe across
      // The sign changes every eight rounds, so both signs meet each of the four cases of i % 4.
      const std::uint64_t sign = (i & 8) ? std::uint64_t{1} << 63 : 0;
      const auto bits = sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) | fraction;
      const double value = std::bit_cast<double>(bits);
      if (std::isnan(value)) continue;
      const std::optional<Real48> encoded = Real48::FromDouble(value);
      ASSERT_EQ(FitsReal48(value), encoded.has_value()) << value;
      // Bits are compared because == would take 0.0 and -0.0 for the same.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundToReal48(value)),
                std::bit_cast<std::uint64_t>(Real48::Saturating(value).ToDouble()))
          << std::hexfloat << value;
    }
  }
}

TEST(Real48, RangeEnds) {
  // Too small a value still encodes, as zero, while too large a value gives no result at all.
  EXPECT_TRUE(Real48::FromDouble(0x1p-129)->IsZero());  // below the smallest
  EXPECT_TRUE(Real48::FromDouble(-0x1.fp-129)->IsZero());
  EXPECT_FALSE(Real48::FromDouble(0x1p127).has_value());              // above the largest
  // This lies halfway between the largest value and 2^127. The even neighbour is 2^127, which is
  // out of range; the next value is only a quarter step above the largest and rounds down to it.
  EXPECT_FALSE(Real48::FromDouble(0x1.ffffffffffp+126).has_value());  // tie rounds up out
  EXPECT_TRUE(Real48::FromDouble(0x1.fffffffffe8p+126).has_value());
  EXPECT_FALSE(Real48::FromDouble(INFINITY).has_value());
  EXPECT_FALSE(Real48::FromDouble(NAN).has_value());
  EXPECT_EQ(Real48::Saturating(1e300).ToDouble(), Real48::kLargest);
  EXPECT_EQ(Real48::Saturating(-1e300).ToDouble(), -Real48::kLargest);
}

TEST(Real48, ExponentByteZeroIsZeroWhateverTheFraction) {
  Real48 r;
  r.bytes = {0, 0x12, 0x34, 0x56, 0x78, 0xFF};
  EXPECT_EQ(r.ToDouble(), 0.0);
}

TEST(Real48, EveryNonZeroImageSurvivesDecodeAndEncode) {
  std::mt19937_64 rng(48);
  for (int i = 0; i < 200000; ++i) {
    Real48 r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
    // Zero has many images but is encoded as six zero bytes, so these would not come back
    // unchanged.
    if (r.bytes[0] == 0) continue;
    auto back = Real48::FromDouble(r.ToDouble());
    ASSERT_TRUE(back.has_value());
    // Equal bytes can be demanded because the 39 fraction bits fit into a double without rounding.
    ASSERT_EQ(back->bytes, r.bytes);
  }
}

// value = +-(1 + fraction / 2^39) * 2^(exponent - 129), over every exponent byte.
TEST(Real48, DecodesByTheDefinition) {
  std::mt19937_64 rng(39);
  for (int exponent = 1; exponent <= 255; ++exponent) {
    for (int i = 0; i < 200; ++i) {
      Real48 r;
      for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
      r.bytes[0] = static_cast<std::uint8_t>(exponent);
      std::uint64_t fraction = 0;
      for (int k = 0; k < 5; ++k) fraction |= std::uint64_t{r.bytes[1 + k]} << (8 * k);
      // The five bytes make 40 bits; the mask takes off the highest, which is the sign.
      fraction &= (std::uint64_t{1} << 39) - 1;
      // ldexp only moves the exponent here, so the expected value is exact and needs no tolerance.
      // Exponent byte 129 gives 2^0.
      const double magnitude = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -39), exponent - 129);
      ASSERT_EQ(r.ToDouble(), (r.bytes[5] & 0x80) ? -magnitude : magnitude) << exponent;
    }
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, std::int32_t> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {-0.5, 0},
                                                   {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (auto [v, want] : cases) EXPECT_EQ(RoundHalfEven(v), want) << v;
  // Values beyond the 32-bit range stop at its ends. The lowest is written as a subtraction
  // because 2147483648 does not fit an int.
  EXPECT_EQ(RoundHalfEven(1e12), 2147483647);
  EXPECT_EQ(RoundHalfEven(-1e12), -2147483647 - 1);
}

}  // namespace
}  // namespace marvane
