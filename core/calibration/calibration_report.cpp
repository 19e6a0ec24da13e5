#include "calibration/calibration_report.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "common/csv_field.h"
#include "units/value_text.h"

namespace marvane {

namespace {

std::string Format(double value, std::chars_format format, int precision) {
  if (!std::isfinite(value)) return "-";
  char buffer[512];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (ec != std::errc()) return "-";
  return std::string(buffer, end);
}

// Heights and slopes in mV to the hundredth; concentrations with four significant digits.
std::string Millivolts(double value) { return Format(value, std::chars_format::fixed, 2); }
std::string Concentration(double value) { return Format(value, std::chars_format::scientific, 3); }

std::string WithError(const std::string& value, const std::string& error) {
  return error == "-" ? value : value + " +/- " + error;
}

// The note of a sample row, the limit of detection first.
std::string SampleNote(const SampleRow& row) {
  if (!row.belowDetection) return row.note;
  return row.note.empty() ? "Below the limit of detection." : "Below the limit of detection. " + row.note;
}

std::string Bracketed(const std::string& unit) { return unit.empty() ? std::string() : " [" + unit + "]"; }
std::string Spaced(const std::string& unit) { return unit.empty() ? std::string() : " " + unit; }

}  // namespace

std::string CalibrationFitText(const Calibration& calibration, const CalibrationResult& result) {
  const std::string& unit = calibration.concentrationUnit;
  const bool nernst = result.model == CalibrationModel::Nernst;
  std::string out =
      nernst ? "Calibration: Nernstian line h = a + S*log10(c)\n" : "Calibration: extended form h = S*log10(1 + c/K)\n";
  if (!result.ok) {
    out += "No fit: " + result.error + "\n";
    return out;
  }
  out += "Slope S:\t" + WithError(Millivolts(result.slope), Millivolts(result.slopeError)) + " mV/decade\n";
  if (nernst) {
    out += "Intercept a:\t" + WithError(Millivolts(result.intercept), Millivolts(result.interceptError)) + " mV\n";
  } else {
    out += "K:\t" + WithError(Concentration(result.k), Concentration(result.kError)) + Spaced(unit) + "\n";
    out += "Nernstian asymptote a:\t" + Millivolts(result.intercept) + " mV\n";
  }
  out += "r^2:\t" + Format(result.rSquared, std::chars_format::fixed, 5) + "\n";
  out += "Residual SD:\t" + Millivolts(result.residualSd) + " mV (" + std::to_string(result.points) + " points, " +
         std::to_string(result.degreesOfFreedom) + " degrees of freedom)\n";
  if (!nernst) out += "Gauss-Newton steps:\t" + std::to_string(result.iterations) + "\n";
  out += "Limit of detection:\t" + Concentration(result.detectionLimit) + Spaced(unit) + " (baseline " +
         Millivolts(calibration.baselineHeight) + " mV)\n";
  return out;
}

std::vector<ResultTable> CalibrationTables(const Calibration& calibration, const CalibrationResult& result) {
  if (!result.ok) return {};
  const std::string& unit = calibration.concentrationUnit;
  ResultTable standards{
      "Standards",
      {"Concentration" + Bracketed(unit), "Peaks", "Mean height [mV]", "Fitted [mV]", "Residual [mV]"},
      {}};
  for (const StandardRow& row : result.standards) {
    standards.rows.push_back({Concentration(row.concentration), std::to_string(row.peaks), Millivolts(row.meanHeight),
                              Millivolts(row.fittedHeight), Millivolts(row.residual)});
  }
  ResultTable samples{"Samples",
                      {"Sample", "Peaks", "Mean height [mV]", "Concentration" + Bracketed(unit), "SD" + Bracketed(unit),
                       "RSD [%]", "95 % interval" + Bracketed(unit), "Note"},
                      {}};
  for (const SampleRow& row : result.samples) {
    const std::string interval =
        std::isfinite(row.low) ? Concentration(row.low) + " .. " + Concentration(row.high) : std::string("-");
    samples.rows.push_back({row.name, std::to_string(row.peaks), Millivolts(row.meanHeight),
                            Concentration(row.concentration), Concentration(row.sd),
                            Format(row.rsdPercent, std::chars_format::fixed, 2), interval, SampleNote(row)});
  }
  return {standards, samples};
}

std::string CalibrationNotes(const CalibrationResult& result) {
  std::string out;
  for (const std::string& warning : result.warnings) out += "Note: " + warning + "\n";
  return out;
}

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result) {
  std::string out = CalibrationFitText(calibration, result);
  if (!result.ok) return out;
  const auto joined = [](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i > 0 ? "\t" : "") + cells[i];
    return line + "\n";
  };
  for (const ResultTable& table : CalibrationTables(calibration, result)) {
    out += "\n" + table.title + "\n" + joined(table.headings);
    for (const std::vector<std::string>& row : table.rows) out += joined(row);
  }
  for (const std::string& warning : result.warnings) out += "\nNote: " + warning + "\n";
  return out;
}

std::string QualityReport(const Calibration& calibration, const CalibrationResult& result) {
  const std::string& unit = calibration.concentrationUnit;
  const auto verdict = [](bool pass) { return std::string(pass ? "pass" : "fail"); };
  const auto percent = [](double value) { return Format(value, std::chars_format::fixed, 1); };
  std::string out = "\nQuality\n";
  out += std::string("Heights from:\t") +
         (result.heights == HeightRule::Baseline ? "the baseline before each peak" : "zero") + "\n";
  out += "Temperature:\t" + Format(calibration.temperature, std::chars_format::fixed, 1) +
         " C, z = " + std::to_string(calibration.charge) + "\n";
  out += "Slope check:\t" + percent(result.slopePercent) + " % of " + Millivolts(result.nernstSlope) +
         " mV/decade (limits " + percent(calibration.slopeLowPercent) + " .. " + percent(calibration.slopeHighPercent) +
         " %)\t" + verdict(result.slopePass) + "\n";
  const LackOfFit& lof = result.lackOfFit;
  if (lof.tested) {
    out += "Lack of fit:\tF = " + Format(lof.f, std::chars_format::general, 4) + " (" +
           std::to_string(lof.dfLackOfFit) + ", " + std::to_string(lof.dfPureError) +
           "), p = " + Format(lof.p, std::chars_format::general, 3) + "\t" + (lof.flagged ? "not linear" : "pass") +
           "\n";
  } else {
    out += "Lack of fit:\tnot tested (needs replicate peaks)\n";
  }
  if (std::isfinite(result.blankDetectionLimit)) {
    out += "Limit of detection from the blanks:\t" + Concentration(result.blankDetectionLimit) + Spaced(unit) + "\n";
  }
  if (!result.checks.empty()) {
    out += "\nChecks (limit +/- " + percent(calibration.checkLimitPercent) + " %" +
           (calibration.drift == DriftCorrection::Checks ? ", samples corrected for drift" : "") + ")\n";
    out += "Check\tPeaks\tConcentration" + Bracketed(unit) + "\tFound" + Bracketed(unit) +
           "\tRecovery [%]\tDeviation [mV]\tResult\n";
    for (const CheckRow& row : result.checks) {
      out += row.name + "\t" + std::to_string(row.peaks) + "\t" + Concentration(row.concentration) + "\t" +
             Concentration(row.found) + "\t" + Format(row.recoveryPercent, std::chars_format::fixed, 2) + "\t" +
             Millivolts(row.deviation) + "\t" + verdict(row.pass) + "\n";
    }
  }
  if (!result.carryOver.empty()) {
    out += "\nCarry-over (limit " + percent(kCarryOverLimitPercent) + " %)\n";
    out += "Entry\tCarry-over [%]\tResult\n";
    for (const CarryOverRow& row : result.carryOver)
      out += row.name + "\t" + Format(row.percent, std::chars_format::fixed, 2) + "\t" + verdict(!row.flagged) + "\n";
  }
  return out;
}

}  // namespace marvane

namespace marvane {

namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string CsvNumber(double value) { return std::isfinite(value) ? ShortestNumberText(value) : std::string(); }

double MeanOf(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += CsvField(fields[i]);
  }
  return row + "\r\n";
}

}  // namespace

std::string ResultNumber(double value, int precision) { return Format(value, std::chars_format::general, precision); }

std::string CalibrationResultLines(const CalibrationResult& result, int precision) {
  const auto number = [precision](double value) { return ResultNumber(value, precision); };
  const auto verdict = [](bool pass) { return pass ? "pass" : "fail"; };
  std::string out = "slope\t" + number(result.slope) + "\n";
  out += "intercept\t" + number(result.intercept) + "\n";
  out += "r2\t" + number(result.rSquared) + "\n";
  out += "lod\t" + number(result.detectionLimit) + "\n";
  if (result.model == CalibrationModel::Extended) out += "K\t" + number(result.k) + "\n";
  for (const SampleRow& row : result.samples) {
    out += "sample\t" + OneLine(row.name) + "\t" + number(row.concentration) + "\t" + number(row.sd) + "\t" +
           number(row.rsdPercent) + "\t" + number(row.low) + "\t" + number(row.high) + "\n";
  }
  out += std::string("heights\t") + (result.heights == HeightRule::Baseline ? "baseline" : "zero") + "\n";
  out += "slope_percent\t" + number(result.slopePercent) + "\t" + verdict(result.slopePass) + "\n";
  const LackOfFit& lof = result.lackOfFit;
  if (lof.tested) {
    out += "lack_of_fit\t" + number(lof.f) + "\t" + std::to_string(lof.dfLackOfFit) + "\t" +
           std::to_string(lof.dfPureError) + "\t" + number(lof.p) + "\n";
  }
  if (std::isfinite(result.blankDetectionLimit)) out += "lod_blank\t" + number(result.blankDetectionLimit) + "\n";
  for (const CheckRow& row : result.checks) {
    out += "check\t" + OneLine(row.name) + "\t" + number(row.found) + "\t" + number(row.recoveryPercent) + "\t" +
           verdict(row.pass) + "\n";
  }
  for (const CarryOverRow& row : result.carryOver)
    out += "carryover\t" + OneLine(row.name) + "\t" + number(row.percent) + "\n";
  for (const std::string& warning : result.warnings) out += "warning\t" + OneLine(warning) + "\n";
  return out;
}

std::string CalibrationCsv(const Calibration& calibration, const CalibrationResult& result) {
  const std::string& unit = calibration.concentrationUnit;
  const bool nernst = result.model == CalibrationModel::Nernst;
  std::string out = CsvRow({"quantity", "value", "standard error", "unit"});
  out += CsvRow({"model", nernst ? "line" : "extended", "", ""});
  if (!result.ok) {
    out += CsvRow({"no fit", result.error, "", ""});
    return out;
  }
  out += CsvRow({"slope", CsvNumber(result.slope), CsvNumber(result.slopeError), "mV/decade"});
  out += CsvRow({"intercept", CsvNumber(result.intercept), CsvNumber(result.interceptError), "mV"});
  if (!nernst) out += CsvRow({"K", CsvNumber(result.k), CsvNumber(result.kError), unit});
  out += CsvRow({"r2", CsvNumber(result.rSquared), "", ""});
  out += CsvRow({"residual SD", CsvNumber(result.residualSd), "", "mV"});
  out += CsvRow({"points", std::to_string(result.points), "", ""});
  out += CsvRow({"lod", CsvNumber(result.detectionLimit), "", unit});
  out += "\r\n";
  out += CsvRow({"entry", "file", "role", "name", "concentration [" + unit + "]", "peaks", "mean height [mV]",
                 "fitted height [mV]", "residual [mV]", "found concentration [" + unit + "]", "SD [" + unit + "]",
                 "RSD [%]", "95 % low [" + unit + "]", "95 % high [" + unit + "]", "note"});
  // In the order of the entries, as the window's table shows them.
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string entry = std::to_string(i + 1);
    for (const StandardRow& row : result.standards) {
      if (row.entry != i) continue;
      out += CsvRow({entry, e.filePath, "standard", "", CsvNumber(row.concentration), std::to_string(row.peaks),
                     CsvNumber(row.meanHeight), CsvNumber(row.fittedHeight), CsvNumber(row.residual), "", "", "", "",
                     "", ""});
    }
    for (const SampleRow& row : result.samples) {
      if (row.entry != i) continue;
      out += CsvRow({entry, e.filePath, "sample", row.name, "", std::to_string(row.peaks), CsvNumber(row.meanHeight),
                     "", "", CsvNumber(row.concentration), CsvNumber(row.sd), CsvNumber(row.rsdPercent),
                     CsvNumber(row.low), CsvNumber(row.high), SampleNote(row)});
    }
    // A check: its known and found concentration, the recovery in the note.
    for (const CheckRow& row : result.checks) {
      if (row.entry != i) continue;
      out += CsvRow({entry, e.filePath, "check", row.name, CsvNumber(row.concentration), std::to_string(row.peaks),
                     CsvNumber(row.meanHeight), CsvNumber(row.meanHeight - row.deviation), CsvNumber(row.deviation),
                     CsvNumber(row.found), "", "", "", "",
                     "Recovery " + Format(row.recoveryPercent, std::chars_format::fixed, 2) +
                         " %: " + (row.pass ? "pass" : "fail")});
    }
    if (e.role == CalibrationRole::Blank) {
      out += CsvRow({entry, e.filePath, "blank", "", "", std::to_string(e.heights.size()),
                     e.heights.empty() ? "" : CsvNumber(MeanOf(e.heights)), "", "", "", "", "", "", "", ""});
    }
  }
  return out;
}

}  // namespace marvane
