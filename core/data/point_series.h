#pragma once
// The measured points of the current run, in the order they were recorded.

#include <cstdint>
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

class PointSeries {
 public:
  PointSeries() { points_.reserve(PointCapacity); }

  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  const DataPoint& operator[](std::size_t i) const { return points_[i]; }
  const std::vector<DataPoint>& points() const { return points_; }
  auto begin() const { return points_.begin(); }
  auto end() const { return points_.end(); }

  // Appends at the end; refused (false) when the series is at its capacity.
  bool Append(const DataPoint& p) {
    if (points_.size() >= static_cast<std::size_t>(capacity_)) return false;
    points_.push_back(p);
    return true;
  }
  void Clear() { points_.clear(); }

  // Capacity and growth step as a data file stores them; a loaded series keeps those of
  // its file so that writing it again gives back the same bytes.
  std::int16_t capacity() const { return capacity_; }
  std::int16_t growthStep() const { return growthStep_; }
  void Reset(std::vector<DataPoint> points, std::int16_t capacity, std::int16_t growthStep) {
    points_ = std::move(points);
    capacity_ = capacity;
    growthStep_ = growthStep;
  }

 private:
  std::vector<DataPoint> points_;
  std::int16_t capacity_ = PointCapacity;
  std::int16_t growthStep_ = 0;
};

}  // namespace marvane
