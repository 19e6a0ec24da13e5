#pragma once
// The flow path from the sample valve to the electrode: a transport delay, then a few
// first-order mixing stages in series (tanks in series). The inlet concentration is
// constant between valve switchings, so each stretch is solved exactly: the state at a
// time does not depend on how often it was asked for.

#include <deque>
#include <vector>

namespace marvane {

class FlowLine {
 public:
  // The line filled with carrier (concentration 0) at startMs.
  FlowLine(double startMs, double delayMs, int stages, double mixingMs);

  // New delay, stage count and time constant from now on. What is in the line stays;
  // added stages start with the concentration of the last one.
  void Configure(double delayMs, int stages, double mixingMs);

  // From atMs on, the concentration c enters the line (it reaches the first stage one
  // delay later). Times of successive calls do not decrease.
  void SetInlet(double atMs, double concentration);

  // The concentration leaving the last stage, at the electrode, at atMs. A time before
  // the last one asked for gives the state at that last time.
  double OutletAt(double atMs);

 private:
  struct Change {
    double atMs;  // when it reaches the first stage
    double concentration;
  };
  void AdvanceTo(double atMs);
  void Mix(double durationMs);

  double timeMs_;
  double delayMs_;
  double mixingMs_;
  double entering_ = 0.0;  // what flows into the first stage now
  std::vector<double> stages_;
  // Working space of Mix, kept so that a reading (once a millisecond) allocates nothing.
  std::vector<double> weight_, before_;
  std::deque<Change> pending_;  // in the delay, in order of arrival
};

}  // namespace marvane
