#pragma once
// Nernst's slope of an ion-selective electrode: the potential per decade of activity.

namespace marvane {

inline constexpr double kGasConstant = 8.314462618;  // J / (mol K)
inline constexpr double kFaraday = 96485.33212;      // C / mol
inline constexpr double kZeroCelsius = 273.15;       // K

// 1000 ln(10) R T / (z F) in mV per decade at temperature (degrees Celsius) for the ion's
// charge number z (signed, not 0): 59.16 mV at 25 degrees Celsius for z = 1.
double NernstSlope(double temperature, int charge);

}  // namespace marvane
