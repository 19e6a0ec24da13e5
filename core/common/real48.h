#pragma once
// The 6-byte real of every stored record and file.
//
// byte 0: exponent biased by 129 (0 means the value 0)
// bytes 1..5: 39-bit fraction, least significant byte first, implied leading 1
// top bit of byte 5: sign
// value = +-(1 + fraction / 2^39) * 2^(exponent - 129)

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace marvane {

struct Real48 {
  std::array<std::uint8_t, 6> bytes{};

  static constexpr double kLargest = 0x1.fffffffffep+126;  // (2 - 2^-39) * 2^126
  static constexpr double kSmallest = 0x1p-128;

  // The nearest Real48 (ties to even); nullopt when |value| rounds above the largest
  // Real48 or value is not a number. Magnitudes below the smallest Real48 give 0.
  static std::optional<Real48> FromDouble(double value);
  // As FromDouble, but values beyond the range saturate at +-kLargest and NaN gives 0.
  // For computed values that are stored; parsers refuse such values instead.
  static Real48 Saturating(double value);

  // Exact: every Real48 is a normal double. Inline, as readers convert every point of a
  // series with it.
  double ToDouble() const;
  bool IsZero() const { return bytes[0] == 0; }

  friend bool operator==(const Real48&, const Real48&) = default;
};
static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);

inline double Real48::ToDouble() const {
  if (bytes[0] == 0) return 0.0;
  // The sign moves to bit 63, the exponent is rebiased from 129 to 1023 and the 39
  // fraction bits go to the top of the double's 52.
  std::uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= std::uint64_t{bytes[1 + i]} << (8 * i);
  fraction &= (std::uint64_t{1} << 39) - 1;
  const std::uint64_t sign = std::uint64_t{bytes[5] & 0x80u} << 56;
  const std::uint64_t exponent = std::uint64_t{bytes[0]} - 129 + 1023;
  return std::bit_cast<double>(sign | exponent << 52 | fraction << 13);
}

// value rounded to the nearest Real48, as a double ("rounded to Real48" in arithmetic).
double RoundToReal48(double value);
// True when value fits a Real48 (after rounding), that is when FromDouble succeeds.
bool FitsReal48(double value);

// Round to the nearest integer with halves to the even neighbour, as a 32-bit value
// (saturating at the ends of the range).
std::int32_t RoundHalfEven(double value);
// Round to the nearest whole number with halves to even, as a double.
double RoundHalfEvenDouble(double value);

}  // namespace marvane
