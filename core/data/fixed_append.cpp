#include "data/fixed_append.h"

#include <cmath>
#include <cstdint>

#include "units/value_text.h"

namespace marvane {

namespace {

constexpr int kFastMaxDecimals = 9;
constexpr double kPow10[kFastMaxDecimals + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::uint64_t kIntPow10[kFastMaxDecimals + 1] = {1,      10,      100,      1000,      10000,
                                                           100000, 1000000, 10000000, 100000000, 1000000000};
constexpr double kTwoPow52 = 4503599627370496.0;

// The digits of n, most significant first, into the end of buffer; returns the count.
int Digits(std::uint64_t n, char* end) {
  int count = 0;
  do {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
    ++count;
  } while (n != 0);
  return count;
}

}  // namespace

void AppendFixedText(std::string& out, double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kFastMaxDecimals || !std::isfinite(value)) {
    out += FixedText(value, width, decimals);
    return;
  }
  // The product carries at most half an ulp of error (the powers of ten are exact), so
  // its nearest integer is that of the exact product unless its fraction lies within
  // that error of one half; those values, and those too large for an exact floor, are
  // left to FixedText.
  const double scaled = std::fabs(value) * kPow10[decimals];
  if (!(scaled < kTwoPow52)) {
    out += FixedText(value, width, decimals);
    return;
  }
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50 + 0x1p-60) {
    out += FixedText(value, width, decimals);
    return;
  }
  const std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);

  // sign, up to 16 integer digits, point, up to 9 decimals
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  if (decimals > 0) {
    const std::uint64_t fractionDigits = n % kIntPow10[decimals];
    const int written = Digits(fractionDigits, p);
    p -= written;
    for (int i = written; i < decimals; ++i) *--p = '0';
    *--p = '.';
  }
  p -= Digits(n / kIntPow10[decimals], p);
  // Every value below zero has its sign, also where its digits round to zero, as in FixedText.
  if (value < 0) *--p = '-';
  const auto length = static_cast<int>(end - p);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(p, end);
}

}  // namespace marvane
