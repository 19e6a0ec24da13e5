#include "sequence/sequence_results.h"

#include <cmath>
#include <limits>

#include "analysis/peak_heights.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "common/csv_field.h"
#include "units/value_text.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void AddFlag(std::string& flags, const char* flag) {
  if (!flags.empty()) flags += ';';
  flags += flag;
}

std::string CsvNumber(double value) { return std::isfinite(value) ? ShortestNumberText(value) : ""; }

std::string TableField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

SequenceResults CalibrateSequence(const Sequence& sequence, const std::filesystem::path& folder,
                                  const SequenceCalibrationSettings& settings) {
  SequenceResults out;
  Calibration all = NewCalibration();
  all.concentrationUnit = settings.unit;
  all.model = settings.model;
  all.analysis.thresholdMv = settings.analysis.thresholdMv;  // the rest is the calibration's own, not the display's
  all.analysis.heights = HeightRule::Baseline;
  if (!(all.analysis.thresholdMv > 0)) all.analysis.thresholdMv = kSequenceThresholdMv;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    CalibrationEntry entry;
    entry.filePath = (folder / RowFileName(i, row)).string();
    entry.role = row.role;
    if (HasConcentration(entry.role)) entry.concentration = row.concentration.value_or(0.0);
    entry.sampleName = row.name;
    all.entries.push_back(std::move(entry));
  }
  for (const std::string& message : TakePeakHeights(all))
    if (!message.empty()) out.messages.push_back(message);
  // A standard whose run gave no peaks is flagged and left out, so that the others still
  // calibrate; every other row stays, so that the entries keep the order measured, which
  // carry-over and the checks' bracketing read.
  Calibration& calibration = out.calibration;
  calibration = all;
  calibration.entries.clear();
  std::vector<std::size_t> rowOf;  // the sequence row of each entry
  for (std::size_t i = 0; i < all.entries.size(); ++i) {
    if (all.entries[i].role == CalibrationRole::Standard && all.entries[i].heights.empty()) continue;
    rowOf.push_back(i);
    calibration.entries.push_back(all.entries[i]);
  }
  CalibrationResult& fit = out.fit;
  fit = FitCalibration(calibration);
  for (SampleRow& s : fit.samples) s.entry = rowOf[s.entry];
  for (StandardRow& s : fit.standards) s.entry = rowOf[s.entry];
  for (CheckRow& c : fit.checks) c.entry = rowOf[c.entry];
  for (CarryOverRow& c : fit.carryOver) c.entry = rowOf[c.entry];
  for (TailRow& t : fit.tails) t.entry = rowOf[t.entry];

  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    const CalibrationEntry& entry = all.entries[i];
    ResultRow r;
    r.name = row.name;
    r.role = row.role;
    r.position = row.position;
    r.injections = row.injections;
    r.peaks = static_cast<int>(entry.heights.size());
    r.meanHeight = r.concentration = r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = kNaN;
    if (entry.heights.empty()) {
      AddFlag(r.flags, "no_peaks");
    } else {
      r.meanHeight = Mean(entry.heights);
      if (r.peaks != row.injections) AddFlag(r.flags, "peaks_differ");
    }
    if (!fit.ok) {
      AddFlag(r.flags, "no_fit");
      out.rows.push_back(std::move(r));
      continue;
    }
    switch (row.role) {
      case SequenceRole::Standard:
      case SequenceRole::Blank:
        if (!entry.heights.empty()) r.concentration = ConcentrationAt(fit, r.meanHeight);
        break;
      case SequenceRole::Check:
        for (const CheckRow& c : fit.checks) {
          if (c.entry != i) continue;
          r.concentration = c.found;
          r.recoveryPercent = c.recoveryPercent;
          if (!entry.heights.empty() && !c.pass) AddFlag(r.flags, "recovery_fail");
        }
        break;
      case SequenceRole::Sample:
        for (const SampleRow& s : fit.samples) {
          if (s.entry != i) continue;
          r.concentration = s.concentration;
          r.sd = s.sd;
          r.rsdPercent = s.rsdPercent;
          r.low = s.low;
          r.high = s.high;
          if (s.belowDetection) AddFlag(r.flags, "below_lod");
        }
        break;
    }
    for (const CarryOverRow& c : fit.carryOver)
      if (c.entry == i && c.flagged) AddFlag(r.flags, "carry_over");
    for (const TailRow& t : fit.tails)
      if (t.entry == i) AddFlag(r.flags, "on_tail");
    if (!entry.heights.empty() && !std::isfinite(r.concentration) && row.role != SequenceRole::Blank)
      AddFlag(r.flags, "not_found");
    if (!fit.slopePass) AddFlag(r.flags, "slope_fail");
    if (fit.lackOfFit.flagged) AddFlag(r.flags, "lack_of_fit");
    out.rows.push_back(std::move(r));
  }
  return out;
}

std::string ResultsCsv(const SequenceResults& results) {
  std::string out = std::string(kResultsHeader) + "\r\n";
  for (const ResultRow& r : results.rows) {
    out += CsvField(r.name) + ',' + RoleName(r.role) + ',' + std::to_string(r.position) + ',' +
           std::to_string(r.injections) + ',' + CsvNumber(r.meanHeight) + ',' + CsvNumber(r.concentration) + ',' +
           CsvNumber(r.sd) + ',' + CsvNumber(r.rsdPercent) + ',' + CsvNumber(r.low) + ',' + CsvNumber(r.high) + ',' +
           CsvNumber(r.recoveryPercent) + ',' + CsvField(r.flags) + "\r\n";
  }
  return out;
}

ResultsView ViewOfResults(const SequenceResults& results) {
  const CalibrationResult& fit = results.fit;
  const Calibration& calibration = results.calibration;
  const std::string unit = calibration.concentrationUnit;
  ResultsView view;
  view.heading.push_back("Results of the sequence (" + std::to_string(results.rows.size()) + " rows)");
  if (fit.ok) {
    view.heading.push_back("Slope\t" + ResultNumber(fit.slope) + " mV/decade\tr2\t" + ResultNumber(fit.rSquared) +
                           "\tLOD\t" + ResultNumber(fit.detectionLimit) + " " + unit);
    view.heading.push_back("Slope check\t" + ResultNumber(fit.slopePercent) + " % of " + ResultNumber(fit.nernstSlope) +
                           " mV/decade\t" + (fit.slopePass ? "pass" : "fail") + " (" +
                           ResultNumber(calibration.slopeLowPercent) + " to " +
                           ResultNumber(calibration.slopeHighPercent) + " %)");
    if (fit.lackOfFit.tested)
      view.heading.push_back("Lack of fit\tF " + ResultNumber(fit.lackOfFit.f) + "\tp " +
                             ResultNumber(fit.lackOfFit.p) + (fit.lackOfFit.flagged ? "\tnot linear" : ""));
    if (std::isfinite(fit.blankDetectionLimit))
      view.heading.push_back("LOD from the blanks\t" + ResultNumber(fit.blankDetectionLimit) + " " + unit);
    if (!fit.checks.empty())
      view.heading.push_back("Checks pass within +/- " + ResultNumber(calibration.checkLimitPercent) + " %");
    for (const std::string& warning : fit.warnings) view.heading.push_back("Warning: " + TableField(warning));
  } else {
    view.heading.push_back("No calibration: " + fit.error);
  }
  for (const std::string& message : results.messages) view.heading.push_back(TableField(message));
  view.table.title = "Results";
  view.table.headings = {
      "Name", "Role",    "Position", "Injections", "Mean height (mV)", "Concentration (" + unit + ")",
      "SD",   "RSD (%)", "95 % low", "95 % high",  "Recovery (%)",     "Flags"};
  for (const ResultRow& r : results.rows) {
    view.table.rows.push_back({TableField(r.name), RoleName(r.role), std::to_string(r.position),
                               std::to_string(r.injections), ResultNumber(r.meanHeight), ResultNumber(r.concentration),
                               ResultNumber(r.sd), ResultNumber(r.rsdPercent), ResultNumber(r.low),
                               ResultNumber(r.high), ResultNumber(r.recoveryPercent), r.flags.empty() ? "-" : r.flags});
  }
  return view;
}

std::string ResultsText(const SequenceResults& results) {
  const ResultsView view = ViewOfResults(results);
  std::string out;
  for (const std::string& line : view.heading) out += line + "\n";
  const auto join = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "\t" : "") + fields[i];
    out += "\n";
  };
  out += "\n";
  join(view.table.headings);
  for (const std::vector<std::string>& row : view.table.rows) join(row);
  return out;
}

}  // namespace marvane
