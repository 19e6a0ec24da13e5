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

}  // namespace

SequenceResults CalibrateSequence(const Sequence& sequence, const std::filesystem::path& folder,
                                  const SequenceCalibrationSettings& settings) {
  SequenceResults out;
  Calibration& calibration = out.calibration;
  calibration.concentrationUnit = settings.unit;
  calibration.model = settings.model;
  calibration.analysis = settings.analysis;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    CalibrationEntry entry;
    entry.filePath = (folder / RowFileName(i, row)).string();
    if (row.role == SequenceRole::Standard) {
      entry.role = CalibrationRole::Standard;
      entry.concentration = row.concentration.value_or(0.0);
    } else {
      entry.role = CalibrationRole::Sample;
    }
    entry.sampleName = row.name;
    calibration.entries.push_back(std::move(entry));
  }
  for (const std::string& message : TakePeakHeights(calibration))
    if (!message.empty()) out.messages.push_back(message);
  // A run without peaks is flagged and left out, so that the others still calibrate.
  Calibration all = calibration;
  std::vector<std::size_t> fitted;  // the sequence row of each entry fitted
  calibration.entries.clear();
  for (std::size_t i = 0; i < all.entries.size(); ++i) {
    if (all.entries[i].heights.empty()) continue;
    fitted.push_back(i);
    calibration.entries.push_back(all.entries[i]);
  }
  out.fit = FitCalibration(calibration);
  for (SampleRow& s : out.fit.samples) s.entry = fitted[s.entry];
  for (StandardRow& s : out.fit.standards) s.entry = fitted[s.entry];

  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    const CalibrationEntry& entry = all.entries[i];
    ResultRow r;
    r.name = row.name;
    r.role = row.role;
    r.position = row.position;
    r.injections = row.injections;
    r.peaks = static_cast<int>(entry.heights.size());
    r.meanHeight = kNaN;
    r.concentration = r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = kNaN;
    if (entry.heights.empty()) {
      AddFlag(r.flags, "no_peaks");
    } else {
      double sum = 0;
      for (double h : entry.heights) sum += h;
      r.meanHeight = sum / static_cast<double>(entry.heights.size());
      if (r.peaks != row.injections) AddFlag(r.flags, "peaks_differ");
    }
    if (!out.fit.ok) {
      AddFlag(r.flags, "no_fit");
    } else if (row.role == SequenceRole::Standard) {
      if (!entry.heights.empty()) r.concentration = ConcentrationAt(out.fit, r.meanHeight);
    } else {
      for (const SampleRow& s : out.fit.samples) {
        if (s.entry != i) continue;
        r.concentration = s.concentration;
        r.sd = s.sd;
        r.rsdPercent = s.rsdPercent;
        r.low = s.low;
        r.high = s.high;
        if (s.belowDetection) AddFlag(r.flags, "below_lod");
      }
      if (!entry.heights.empty() && !std::isfinite(r.concentration)) AddFlag(r.flags, "not_found");
      if (row.role == SequenceRole::Check && row.concentration && std::isfinite(r.concentration)) {
        r.recoveryPercent = 100.0 * r.concentration / *row.concentration;
        if (std::fabs(r.recoveryPercent - 100.0) > kCheckRecoveryLimitPercent) AddFlag(r.flags, "recovery_fail");
      }
    }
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

std::string ResultsText(const SequenceResults& results) {
  const CalibrationResult& fit = results.fit;
  const std::string unit = results.calibration.concentrationUnit;
  std::string out = "Results of the sequence (" + std::to_string(results.rows.size()) + " rows)\n";
  if (fit.ok) {
    out += "Slope\t" + ResultNumber(fit.slope) + " mV/decade\tr2\t" + ResultNumber(fit.rSquared) + "\tLOD\t" +
           ResultNumber(fit.detectionLimit) + " " + unit + "\n";
  } else {
    out += "No calibration: " + fit.error + "\n";
  }
  for (const std::string& message : results.messages) out += message + "\n";
  out += "\nName\tRole\tPosition\tInjections\tMean height (mV)\tConcentration (" + unit +
         ")\tSD\tRSD (%)\t95 % low\t95 % high\tRecovery (%)\tFlags\n";
  for (const ResultRow& r : results.rows) {
    out += TableField(r.name) + '\t' + RoleName(r.role) + '\t' + std::to_string(r.position) + '\t' +
           std::to_string(r.injections) + '\t' + ResultNumber(r.meanHeight) + '\t' + ResultNumber(r.concentration) +
           '\t' + ResultNumber(r.sd) + '\t' + ResultNumber(r.rsdPercent) + '\t' + ResultNumber(r.low) + '\t' +
           ResultNumber(r.high) + '\t' + ResultNumber(r.recoveryPercent) + '\t' + (r.flags.empty() ? "-" : r.flags) +
           "\n";
  }
  return out;
}

}  // namespace marvane
