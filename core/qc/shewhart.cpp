#include "qc/shewhart.h"

#include <cmath>

#include "units/value_text.h"

namespace marvane {

std::optional<ShewhartLimits> ComputeShewhartLimits(std::span<const double> values, std::size_t baseline) {
  double sum = 0;
  std::size_t n = 0;
  for (double v : values) {
    if (n == baseline) break;
    if (!std::isfinite(v)) continue;
    sum += v;
    ++n;
  }
  if (n < kShewhartMinimumResults) return std::nullopt;
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  std::size_t taken = 0;
  for (double v : values) {
    if (taken == n) break;
    if (!std::isfinite(v)) continue;
    squares += (v - mean) * (v - mean);
    ++taken;
  }
  const double sd = std::sqrt(squares / static_cast<double>(n - 1));
  if (!(sd > 0)) return std::nullopt;
  return ShewhartLimits{mean, sd, false, n};
}

std::optional<ShewhartLimits> SetShewhartLimits(double centre, double sd) {
  if (!std::isfinite(centre) || !std::isfinite(sd) || !(sd > 0)) return std::nullopt;
  return ShewhartLimits{centre, sd, true, 0};
}

std::string ShewhartLimitsText(const ShewhartLimits& limits) {
  return "centre " + FixedText(limits.centre, 0, 2) + ", s " + FixedText(limits.sd, 0, 2) +
         (limits.set ? " (set by the lab)" : " (from the first " + std::to_string(limits.from) + " results)");
}

}  // namespace marvane
