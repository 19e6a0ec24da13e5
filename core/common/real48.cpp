#include "common/real48.h"

#include <bit>
#include <cmath>
#include <limits>

namespace marvane {

namespace {

constexpr double kTwo40 = 1099511627776.0;  // 2^40

// Rounds the significand of |value| to 40 bits (ties to even). Returns the 40-bit
// significand (2^39 .. 2^40 - 1) and the exponent byte it needs (may exceed 255).
void Split(double magnitude, std::uint64_t& significand, int& exponentByte) {
  int k = 0;
  const double m = std::frexp(magnitude, &k);  // magnitude = m * 2^k, m in [0.5, 1)
  double s = RoundHalfEvenDouble(m * kTwo40);  // exact scaling, then ties to even
  if (s >= kTwo40) {
    s /= 2.0;
    ++k;
  }
  significand = static_cast<std::uint64_t>(s);
  exponentByte = k + 128;  // value = (s / 2^39) * 2^(k - 1), biased by 129
}

}  // namespace

// The processor's own rounding, which rounds halves to even in the default mode; the
// program never leaves it. The graph rounds every point of every repaint through this.
double RoundHalfEvenDouble(double value) { return std::nearbyint(value); }

std::int32_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double r = RoundHalfEvenDouble(value);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::optional<Real48> Real48::FromDouble(double value) {
  if (std::isnan(value)) return std::nullopt;
  Real48 r;
  const double magnitude = std::fabs(value);
  if (magnitude < kSmallest) return r;  // zero and values below the range
  if (std::isinf(magnitude)) return std::nullopt;
  std::uint64_t significand = 0;
  int exponentByte = 0;
  Split(magnitude, significand, exponentByte);
  if (exponentByte > 255) return std::nullopt;
  if (exponentByte < 1) return r;  // cannot happen above kSmallest; kept for safety
  const std::uint64_t fraction = significand - (std::uint64_t{1} << 39);
  r.bytes[0] = static_cast<std::uint8_t>(exponentByte);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (std::signbit(value)) r.bytes[5] = static_cast<std::uint8_t>(r.bytes[5] | 0x80);
  return r;
}

Real48 Real48::Saturating(double value) {
  if (std::isnan(value)) return Real48{};
  if (auto r = FromDouble(value)) return *r;
  return *FromDouble(value < 0 ? -kLargest : kLargest);
}

namespace {

// The binary exponent of a double (-1023 for zero and subnormals, 1024 for inf and NaN).
int BinaryExponent(std::uint64_t bits) { return static_cast<int>((bits >> 52) & 0x7FF) - 1023; }

}  // namespace

double RoundToReal48(double value) {
  // A normal double whose exponent stays inside the Real48 range even after rounding up
  // rounds by dropping the 13 fraction bits a Real48 lacks, ties to even; the carry of a
  // rounding up runs into the exponent as it should. The rest takes the long way.
  auto bits = std::bit_cast<std::uint64_t>(value);
  const int exponent = BinaryExponent(bits);
  if (exponent < -127 || exponent > 125) return Real48::Saturating(value).ToDouble();
  const std::uint64_t dropped = bits & 0x1FFF;
  bits &= ~std::uint64_t{0x1FFF};
  if (dropped > 0x1000 || (dropped == 0x1000 && (bits & 0x2000) != 0)) bits += 0x2000;
  return std::bit_cast<double>(bits);
}

bool FitsReal48(double value) {
  // Below 2^126 every value rounds to a Real48 or to 0.
  if (BinaryExponent(std::bit_cast<std::uint64_t>(value)) <= 125) return true;
  return Real48::FromDouble(value).has_value();
}

}  // namespace marvane
