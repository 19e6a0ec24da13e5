#pragma once
// The measured points of the current run, in the order they were recorded.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "common/real48.h"

namespace marvane {

struct DataPoint {
  Real48 time;       // seconds from the start of the run
  Real48 potential;  // volts, before the potential shift

  static DataPoint Make(double t, double v) { return {Real48::Saturating(t), Real48::Saturating(v)}; }
  double t() const { return time.ToDouble(); }
  double v() const { return potential.ToDouble(); }
  friend bool operator==(const DataPoint&, const DataPoint&) = default;
};
static_assert(sizeof(DataPoint) == 12);

inline constexpr int PointCapacity = 16350;

// The points as stored (their Real48 bytes, which a data file gets back unchanged) and,
// beside them, their times and potentials as doubles, converted once as each point is
// added, so that the analyses and the graph read plain contiguous doubles.
class PointSeries {
 public:
  PointSeries() { Reserve(PointCapacity); }

  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  const DataPoint& operator[](std::size_t i) const { return points_[i]; }
  const std::vector<DataPoint>& points() const { return points_; }
  auto begin() const { return points_.begin(); }
  auto end() const { return points_.end(); }
  // Point i's time in seconds and potential in volts (before the potential shift): the
  // same values as points()[i].t() and .v().
  std::span<const double> times() const { return times_; }
  std::span<const double> potentials() const { return potentials_; }

  // Appends at the end; refused (false) when the series is at its capacity.
  bool Append(const DataPoint& p) {
    if (points_.size() >= static_cast<std::size_t>(capacity_)) return false;
    points_.push_back(p);
    times_.push_back(p.t());
    potentials_.push_back(p.v());
    return true;
  }
  void Clear() {
    points_.clear();
    times_.clear();
    potentials_.clear();
  }

  // Capacity and growth step as a data file stores them; a loaded series keeps those of
  // its file so that writing it again gives back the same bytes.
  std::int16_t capacity() const { return capacity_; }
  std::int16_t growthStep() const { return growthStep_; }
  void Reset(std::vector<DataPoint> points, std::int16_t capacity, std::int16_t growthStep) {
    points_ = std::move(points);
    ConvertAll(capacity, growthStep);
  }
  // The same with the points copied into this series' own buffers, which are kept: a
  // series assigned one run after another allocates nothing once they are large enough.
  void Assign(std::span<const DataPoint> points, std::int16_t capacity, std::int16_t growthStep) {
    points_.assign(points.begin(), points.end());
    ConvertAll(capacity, growthStep);
  }

 private:
  void Reserve(std::size_t n) {
    points_.reserve(n);
    times_.reserve(n);
    potentials_.reserve(n);
  }
  void ConvertAll(std::int16_t capacity, std::int16_t growthStep) {
    times_.resize(points_.size());
    potentials_.resize(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
      times_[i] = points_[i].t();
      potentials_[i] = points_[i].v();
    }
    capacity_ = capacity;
    growthStep_ = growthStep;
  }

  std::vector<DataPoint> points_;
  std::vector<double> times_;
  std::vector<double> potentials_;
  std::int16_t capacity_ = PointCapacity;
  std::int16_t growthStep_ = 0;
};

}  // namespace marvane
