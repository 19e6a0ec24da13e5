#include "results/control_chart.h"

#include <cmath>
#include <limits>

#include "units/value_text.h"

namespace marvane {

ControlChart BuildControlChart(ResultsStore& store, const std::string& name, double knownConcentration) {
  ControlChart chart;
  chart.name = name;
  chart.knownConcentration = knownConcentration;
  const std::string what = name + " at " + ShortestNumberText(knownConcentration);
  auto series = store.CheckSeries(name, knownConcentration);
  if (!series) {
    chart.read = series.outcome;
    chart.error = "The results store " + store.Describe() + " cannot be read: " + series.outcome.error;
    return chart;
  }
  if (series.value.empty()) {
    chart.error = "The results store holds no check standard " + what + ".";
    return chart;
  }
  const auto saved = store.ChartLimits(name, knownConcentration);
  if (!saved) {
    chart.read = saved.outcome;
    chart.error = "The results store " + store.Describe() + " cannot be read: " + saved.outcome.error;
    return chart;
  }
  chart.points = std::move(series.value);
  std::vector<double> values;
  std::vector<QcPoint> points;
  for (const CheckPoint& p : chart.points) {
    values.push_back(p.recoveryPercent);
    points.push_back(QcPoint{p.recoveryPercent, p.run});
  }
  const std::optional<ShewhartLimits> limits =
      saved.value ? SetShewhartLimits(saved.value->centre, saved.value->sd) : ComputeShewhartLimits(values);
  if (!limits) {
    chart.error = "The chart of " + what + " has too few results with a spread for its limits (" +
                  std::to_string(values.size()) + ").";
    return chart;
  }
  chart.limits = *limits;
  chart.verdicts = ApplyWestgard(points, chart.limits);
  chart.ok = true;
  return chart;
}

ElectrodeHistory BuildElectrodeHistory(ResultsStore& store, const std::string& instrument, double limitPercent) {
  ElectrodeHistory out;
  auto history = store.CalibrationHistory(instrument);
  if (!history) {
    out.read = history.outcome;
    out.error = "The results store " + store.Describe() + " cannot be read: " + history.outcome.error;
    return out;
  }
  out.calibrations = std::move(history.value);
  std::vector<double> slopes;
  for (const CalibrationPoint& p : out.calibrations)
    slopes.push_back(p.ok ? p.slopePercent : std::numeric_limits<double>::quiet_NaN());
  out.health = AssessElectrode(slopes, limitPercent);
  out.ok = true;
  return out;
}

}  // namespace marvane
