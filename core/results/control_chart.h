#pragma once
// A check standard's control chart and the electrode's history as the store gives them,
// for marvane-tool qc and the charts of the results window alike: the chart's points in
// the order measured, its limits (the lab's where it set them, else those of the first 20
// results) and each point's Westgard verdicts; the calibrations with the electrode's
// warnings.

#include <optional>
#include <string>
#include <vector>

#include "qc/electrode_health.h"
#include "qc/shewhart.h"
#include "qc/westgard.h"
#include "results/results_store.h"

namespace marvane {

struct ControlChart {
  bool ok = false;
  std::string error;  // the store could not be read, or the chart has too few results for limits
  SqlOutcome read;    // the store's answer: not ok where it could not be read
  std::string name;
  double knownConcentration = 0;
  std::vector<CheckPoint> points;
  ShewhartLimits limits;
  WestgardVerdicts verdicts;
};

ControlChart BuildControlChart(ResultsStore& store, const std::string& name, double knownConcentration);

struct ElectrodeHistory {
  bool ok = false;
  std::string error;
  SqlOutcome read;  // the store's answer: not ok where it could not be read
  std::vector<CalibrationPoint> calibrations;
  ElectrodeHealth health;
};

// The calibrations of instrument (every instrument's when empty), judged against the
// lab's slope limit.
ElectrodeHistory BuildElectrodeHistory(ResultsStore& store, const std::string& instrument = {},
                                       double limitPercent = kDefaultSlopeLimitPercent);

}  // namespace marvane
