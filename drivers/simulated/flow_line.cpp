#include "drivers/simulated/flow_line.h"

#include <algorithm>
#include <cmath>

namespace marvane {

FlowLine::FlowLine(double startMs, double delayMs, int stages, double mixingMs)
    : timeMs_(startMs), delayMs_(delayMs), mixingMs_(mixingMs), stages_(std::max(stages, 1), 0.0) {}

void FlowLine::Configure(double delayMs, int stages, double mixingMs) {
  delayMs_ = delayMs;
  mixingMs_ = mixingMs;
  const double last = stages_.back();
  stages_.resize(std::max(stages, 1), last);
}

void FlowLine::SetInlet(double atMs, double concentration) {
  const Change change{atMs + delayMs_, concentration};
  // A shorter delay set meanwhile can make this one arrive before some in the line;
  // keep them in order of arrival.
  const auto at = std::upper_bound(pending_.begin(), pending_.end(), change.atMs,
                                   [](double t, const Change& c) { return t < c.atMs; });
  pending_.insert(at, change);
}

double FlowLine::OutletAt(double atMs) {
  AdvanceTo(atMs);
  return stages_.back();
}

void FlowLine::AdvanceTo(double atMs) {
  while (!pending_.empty() && pending_.front().atMs <= atMs) {
    const Change change = pending_.front();
    pending_.pop_front();
    if (change.atMs > timeMs_) {
      Mix(change.atMs - timeMs_);
      timeMs_ = change.atMs;
    }
    entering_ = change.concentration;
  }
  if (atMs > timeMs_) {
    Mix(atMs - timeMs_);
    timeMs_ = atMs;
  }
}

void FlowLine::Mix(double durationMs) {
  // With a constant inlet u, the deviations y_k = x_k - u of stages in series with time
  // constant tau evolve as y_k(h) = e^(-a) * sum over j <= k of y_j(0) a^(k-j) / (k-j)!,
  // a = h / tau.
  const double a = durationMs / mixingMs_;
  if (a > 500.0) {  // every stage has settled far beyond double precision
    std::fill(stages_.begin(), stages_.end(), entering_);
    return;
  }
  const std::size_t n = stages_.size();
  std::vector<double>& weight = weight_;  // e^(-a) a^m / m!
  weight.resize(n);
  weight[0] = std::exp(-a);
  for (std::size_t m = 1; m < n; ++m) weight[m] = weight[m - 1] * a / double(m);
  std::vector<double>& before = before_;
  before.resize(n);
  for (std::size_t k = 0; k < n; ++k) before[k] = stages_[k] - entering_;
  for (std::size_t k = 0; k < n; ++k) {
    double y = 0.0;
    for (std::size_t j = 0; j <= k; ++j) y += before[j] * weight[k - j];
    stages_[k] = entering_ + y;
  }
}

}  // namespace marvane
