/*
 * Computes Nernst's slope in mV; a negative charge makes it negative.
 */
#include "units/nernst.h"

#include <cmath>

namespace marvane {

double NernstSlope(double temperature, int charge) {
  return 1000.0 * std::log(10.0) * kGasConstant * (temperature + kZeroCelsius) / (charge * kFaraday);
}

}  // namespace marvane
