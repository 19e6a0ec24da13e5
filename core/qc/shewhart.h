#pragma once
// A Shewhart chart of one check standard: its centre line and the warning (+-2 s) and
// action (+-3 s) limits, computed from the chart's first results or set by the lab.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace marvane {

// The results the limits are computed from when the lab has not set them.
inline constexpr std::size_t kShewhartBaselineResults = 20;
// Fewer than this and there are no limits yet: a spread needs a few results.
inline constexpr std::size_t kShewhartMinimumResults = 2;

struct ShewhartLimits {
  double centre = 0;
  double sd = 0;         // s, of the results (n - 1 in the denominator), above 0
  bool set = false;      // set by the lab, not computed
  std::size_t from = 0;  // computed from this many results
  double Low(double k) const { return centre - k * sd; }
  double High(double k) const { return centre + k * sd; }
  // How many s the value lies from the centre.
  double Z(double value) const { return (value - centre) / sd; }
};

// The limits from the first kShewhartBaselineResults values that are numbers (NaN ones
// are passed over); nothing with fewer than kShewhartMinimumResults or no spread at all.
std::optional<ShewhartLimits> ComputeShewhartLimits(std::span<const double> values,
                                                    std::size_t baseline = kShewhartBaselineResults);

// Limits the lab sets: a centre and an s above 0; nothing for others.
std::optional<ShewhartLimits> SetShewhartLimits(double centre, double sd);

// "centre 100.2, s 1.5 (from the first 20 results)" or "(set by the lab)".
std::string ShewhartLimitsText(const ShewhartLimits& limits);

}  // namespace marvane
