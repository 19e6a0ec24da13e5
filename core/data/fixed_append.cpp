#include "data/fixed_append.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "units/value_text.h"

namespace marvane {

namespace {

constexpr int kFastMaxDecimals = 9;
constexpr double kPow10[kFastMaxDecimals + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kTwoPow52 = 4503599627370496.0;
// sign, up to 16 integer digits, point, up to 9 decimals
constexpr int kLongestText = 1 + 16 + 1 + kFastMaxDecimals;
static_assert(kLongestText <= kFixedTextRoom);

// "00" .. "99"
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n, at least minDigits of them (leading zeros), written so that
// they end at end; returns their start. Two digits a step.
char* DigitsBefore(char* end, std::uint64_t n, int minDigits) {
  char* p = end;
  while (n >= 100) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + static_cast<std::size_t>(n) * 2, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  while (end - p < minDigits) *--p = '0';
  return p;
}

// Whether the exact product magnitude * 10^decimals, whose rounded value is
// whole + fraction, rounds up to the next integer by printf's rule: to nearest, an exact
// half to the even neighbour. The product's rounding error comes exactly from a fused
// multiply-add, so that also a product within an ulp of a half is settled.
bool RoundsUpNearHalf(double magnitude, double power, double scaled, std::uint64_t whole, double fraction) {
  const double error = std::fma(magnitude, power, -scaled);  // exact: product = scaled + error
  const double aboveHalf = fraction - 0.5;                   // exact near a half
  if (aboveHalf != -error) return aboveHalf > -error;
  return (whole & 1) != 0;
}

}  // namespace

char* WriteFixedText(char* out, double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kFastMaxDecimals || !std::isfinite(value)) return nullptr;
  const double magnitude = std::fabs(value);
  const double power = kPow10[decimals];
  const double scaled = magnitude * power;
  if (!(scaled < kTwoPow52)) return nullptr;
  // Below 2^52 the conversion truncates to the floor and the fraction is exact.
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  // The product carries at most half an ulp of error (the powers of ten are exact), so
  // its nearest integer is that of the exact product unless its fraction lies within
  // that error of one half.
  bool up = fraction > 0.5;
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50 + 0x1p-60)
    up = RoundsUpNearHalf(magnitude, power, scaled, whole, fraction);
  const std::uint64_t n = whole + (up ? 1 : 0);

  char digits[kLongestText];
  char* const end = digits + sizeof digits;
  char* start = DigitsBefore(end, n, decimals + 1);
  const auto integerDigits = static_cast<int>(end - start) - decimals;
  // Every value below zero has its sign, also where its digits round to zero, as in FixedText.
  const bool negative = value < 0;
  const int length = negative + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  char* p = out;
  if (length < width) {
    std::memset(p, ' ', static_cast<std::size_t>(width - length));
    p += width - length;
  }
  if (negative) *p++ = '-';
  std::memcpy(p, start, static_cast<std::size_t>(integerDigits));
  p += integerDigits;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, start + integerDigits, static_cast<std::size_t>(decimals));
    p += decimals;
  }
  return p;
}

void AppendFixedText(std::string& out, double value, int width, int decimals) {
  char buffer[kFixedTextRoom];
  if (width <= kFixedTextRoom) {
    if (char* end = WriteFixedText(buffer, value, width, decimals)) {
      out.append(buffer, end);
      return;
    }
  } else if (char* end = WriteFixedText(buffer, value, 0, decimals)) {
    const auto length = static_cast<int>(end - buffer);
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(buffer, end);
    return;
  }
  out += FixedText(value, width, decimals);
}

}  // namespace marvane
