#include "calibration/calibration_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "calibration/statistics.h"
#include "common/csv_field.h"
#include "units/value_text.h"

namespace marvane {

namespace {

std::string Format(double value, std::chars_format format, int precision) {
  if (!std::isfinite(value)) return "-";
  char buffer[512];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (ec != std::errc()) return "-";
  std::string text(buffer, end);
  // A small negative value rounded to nothing is no negative figure: "0.00", not "-0.00".
  if (text.starts_with('-') && std::all_of(text.begin() + 1, text.end(), [](char c) { return c == '0' || c == '.'; }))
    text.erase(0, 1);
  return text;
}

// Heights and slopes in mV to the hundredth.
std::string Millivolts(double value) { return Format(value, std::chars_format::fixed, 2); }

// Takes texts that are already formatted. An error of "-" is dropped, so a slope without a
// standard error reads "58.16" and one with it "58.16 +/- 0.42". The unit must be appended by the
// caller, after the error.
std::string WithError(const std::string& value, const std::string& error) {
  return error == "-" ? value : value + " +/- " + error;
}

// The note of a sample row: the limit of detection first, then the note, then the
// drift correction where its heights were corrected.
std::string SampleNote(const SampleRow& row) {
  std::string note = row.belowDetection ? "Below the limit of detection." : "";
  const auto add = [&](const std::string& part) {
    if (!part.empty()) note += (note.empty() ? "" : " ") + part;
  };
  add(row.note);
  if (row.sensitivity != 1.0 && std::isfinite(row.sensitivity)) {
    add("Heights divided by the checks' sensitivity of " +
        Format(100.0 * row.sensitivity, std::chars_format::fixed, 2) + " %.");
  }
  return note;
}

// Where the heights are measured from, as the quality table says it.
const char* HeightsFromText(HeightRule rule) {
  switch (rule) {
    case HeightRule::Baseline:
      return "the baseline before each peak";
    case HeightRule::Activity:
      return "the run's carrier, the tails taken off in the activity scale";
    case HeightRule::Zero:
      break;
  }
  return "zero";
}

// Both helpers bring their own leading space, so a calibration without a unit gives "SD" and not
// "SD []", and no trailing space after a value.
std::string Bracketed(const std::string& unit) { return unit.empty() ? std::string() : " [" + unit + "]"; }
std::string Spaced(const std::string& unit) { return unit.empty() ? std::string() : " " + unit; }

}  // namespace

std::string ConcentrationText(double value) { return Format(value, std::chars_format::scientific, 3); }

std::string IntervalText(double low, double high) {
  return std::isfinite(low) ? ConcentrationText(low) + " .. " + ConcentrationText(high) : std::string("-");
}

// The title and the heading line are left out when empty, which is how the fit table prints as
// bare label and value lines. Every line, including the last, ends with a newline, so callers can
// append further text directly.
std::string ResultTableText(const ResultTable& table) {
  const auto joined = [](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i > 0 ? "\t" : "") + cells[i];
    return line + "\n";
  };
  std::string out = table.title.empty() ? std::string() : table.title + "\n";
  if (!table.headings.empty()) out += joined(table.headings);
  for (const std::vector<std::string>& row : table.rows) out += joined(row);
  return out;
}

ResultTable CalibrationFitTable(const Calibration& calibration, const CalibrationResult& result) {
  const std::string& unit = calibration.concentrationUnit;
  const bool nernst = result.model == CalibrationModel::Nernst;
  ResultTable fit{
      nernst ? "Calibration: Nernstian line h = a + S*log10(c)" : "Calibration: extended form h = S*log10(1 + c/K)",
      {},
      {},
      "fit"};
  if (!result.ok) {
    fit.rows.push_back({"No fit:", result.error});
    return fit;
  }
  fit.rows.push_back({"Slope S:", WithError(Millivolts(result.slope), Millivolts(result.slopeError)) + " mV/decade"});
  if (nernst) {
    fit.rows.push_back(
        {"Intercept a:", WithError(Millivolts(result.intercept), Millivolts(result.interceptError)) + " mV"});
  } else {
    fit.rows.push_back({"K:", WithError(ConcentrationText(result.k), ConcentrationText(result.kError)) + Spaced(unit)});
    fit.rows.push_back({"Nernstian asymptote a:", Millivolts(result.intercept) + " mV"});
  }
  fit.rows.push_back({"r^2:", Format(result.rSquared, std::chars_format::fixed, 5)});
  fit.rows.push_back({"Residual SD:", Millivolts(result.residualSd) + " mV (" + std::to_string(result.points) +
                                          " points, " + std::to_string(result.degreesOfFreedom) +
                                          " degrees of freedom)"});
  if (!nernst) fit.rows.push_back({"Gauss-Newton steps:", std::to_string(result.iterations)});
  fit.rows.push_back({"Limit of detection:", ConcentrationText(result.detectionLimit) + Spaced(unit) + " (baseline " +
                                                 Millivolts(calibration.baselineHeight) + " mV)"});
  return fit;
}

std::string CalibrationFitText(const Calibration& calibration, const CalibrationResult& result) {
  // The failed case is written by hand, since ResultTableText would put a tab between "No fit:"
  // and the reason.
  const ResultTable fit = CalibrationFitTable(calibration, result);
  // Without a fit the reason follows on the same line.
  if (!result.ok) return fit.title + "\nNo fit: " + result.error + "\n";
  return ResultTableText(fit);
}

std::vector<ResultTable> CalibrationTables(const Calibration& calibration, const CalibrationResult& result) {
  if (!result.ok) return {};
  const std::string& unit = calibration.concentrationUnit;
  ResultTable standards{
      "Standards",
      {"Concentration" + Bracketed(unit), "Peaks", "Mean height [mV]", "Fitted [mV]", "Residual [mV]"},
      {},
      "standards"};
  for (const StandardRow& row : result.standards) {
    standards.rows.push_back({ConcentrationText(row.concentration), std::to_string(row.peaks),
                              Millivolts(row.meanHeight), Millivolts(row.fittedHeight), Millivolts(row.residual)});
  }
  ResultTable samples{"Samples",
                      {"Sample", "Peaks", "Mean height [mV]", "Concentration" + Bracketed(unit), "SD" + Bracketed(unit),
                       "RSD [%]", "95 % interval" + Bracketed(unit), "Note"},
                      {},
                      "samples"};
  for (const SampleRow& row : result.samples) {
    const std::string interval = IntervalText(row.low, row.high);
    samples.rows.push_back({row.name, std::to_string(row.peaks), Millivolts(row.meanHeight),
                            ConcentrationText(row.concentration), ConcentrationText(row.sd),
                            Format(row.rsdPercent, std::chars_format::fixed, 2), interval, SampleNote(row)});
  }
  return {standards, samples};
}

// Joins the fit text, the standards, the samples and the warnings, each block after an empty line.
// The quality tables are not part of it. A failed fit ends after its reason.
std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result) {
  std::string out = CalibrationFitText(calibration, result);
  if (!result.ok) return out;
  for (const ResultTable& table : CalibrationTables(calibration, result)) out += "\n" + ResultTableText(table);
  for (const std::string& warning : result.warnings) out += "\nNote: " + warning + "\n";
  return out;
}

std::vector<ResultTable> QualityTables(const Calibration& calibration, const CalibrationResult& result) {
  if (!result.ok) return {};
  const std::string& unit = calibration.concentrationUnit;
  const auto verdict = [](bool pass) { return std::string(pass ? "pass" : "fail"); };
  const auto percent = [](double value) { return Format(value, std::chars_format::fixed, 1); };
  const auto range = [&](double low, double high) { return percent(low) + " .. " + percent(high); };
  const LackOfFit& lof = result.lackOfFit;

  ResultTable settings{"Quality",
                       {},
                       {{"Heights from:", HeightsFromText(result.heights)},
                        {"Temperature:", Format(calibration.temperature, std::chars_format::fixed, 1) +
                                             " C, z = " + std::to_string(calibration.charge)}},
                       "quality"};
  if (!lof.tested) settings.rows.push_back({"Lack of fit:", "not tested (needs replicate peaks)"});
  if (std::isfinite(result.blankDetectionLimit)) {
    settings.rows.push_back(
        {"Limit of detection from the blanks:", ConcentrationText(result.blankDetectionLimit) + Spaced(unit)});
  }
  std::vector<ResultTable> tables{settings};

  tables.push_back({"Slope check",
                    {"Slope [mV/decade]", "Nernstian slope [mV/decade]", "Of Nernstian [%]", "Limits [%]", "Result"},
                    {{Millivolts(result.slope), Millivolts(result.nernstSlope), percent(result.slopePercent),
                      range(calibration.slopeLowPercent, calibration.slopeHighPercent), verdict(result.slopePass)}},
                    "slope"});
  if (lof.tested) {
    tables.push_back({"Lack of fit (F test, not linear at p < " +
                          Format(kLackOfFitAlpha, std::chars_format::general, 3) + " and a size above " +
                          percent(kLackOfFitSizePercent) + " %)",
                      {"F", "df lack of fit", "df pure error", "p", "Size [%]", "Result"},
                      {{Format(lof.f, std::chars_format::general, 4), std::to_string(lof.dfLackOfFit),
                        std::to_string(lof.dfPureError), Format(lof.p, std::chars_format::general, 3),
                        Format(lof.sizePercent, std::chars_format::fixed, 2), lof.flagged ? "not linear" : "pass"}},
                      "lackOfFit"});
  }
  if (!result.checks.empty()) {
    const double limit = calibration.checkLimitPercent;
    ResultTable checks{"Checks (limit +/- " + percent(limit) + " %" +
                           (calibration.drift == DriftCorrection::Checks ? ", samples corrected for drift" : "") + ")",
                       {"Check", "Peaks", "Concentration" + Bracketed(unit), "Found" + Bracketed(unit), "Recovery [%]",
                        "Limits [%]", "Sensitivity [%]", "Result"},
                       {},
                       "checks"};
    for (const CheckRow& row : result.checks) {
      checks.rows.push_back({row.name, std::to_string(row.peaks), ConcentrationText(row.concentration),
                             ConcentrationText(row.found), Format(row.recoveryPercent, std::chars_format::fixed, 2),
                             range(100 - limit, 100 + limit),
                             Format(100.0 * row.sensitivity, std::chars_format::fixed, 2), verdict(row.pass)});
    }
    tables.push_back(checks);
  }
  if (!result.carryOver.empty()) {
    const double limit = calibration.carryOverLimitPercent;
    ResultTable carryOver{"Carry-over (limit " + percent(limit) + " %)",
                          {"Entry", "After", "Carry-over [%]", "Limit [%]", "Result"},
                          {},
                          "carryOver"};
    for (const CarryOverRow& row : result.carryOver) {
      carryOver.rows.push_back({row.name, row.afterName, Format(row.percent, std::chars_format::fixed, 2),
                                percent(limit), verdict(!row.flagged)});
    }
    tables.push_back(carryOver);
  }
  if (!result.warnings.empty()) {
    ResultTable warnings{"Warnings", {"Warning"}, {}, "warnings"};
    for (const std::string& warning : result.warnings) warnings.rows.push_back({warning});
    tables.push_back(warnings);
  }
  return tables;
}

// Puts the standards and samples before the quality tables. A failed fit gives an empty list,
// because both parts do; its reason has to be taken from the fit table or from result.error.
std::vector<ResultTable> CalibrationAndQualityTables(const Calibration& calibration, const CalibrationResult& result) {
  std::vector<ResultTable> tables = CalibrationTables(calibration, result);
  for (ResultTable& table : QualityTables(calibration, result)) tables.push_back(std::move(table));
  return tables;
}

}  // namespace marvane

namespace marvane {

namespace {

// Keeps a name or warning from breaking a tab-separated record. Each tab, line feed or carriage
// return becomes one space, so a CR LF pair leaves two.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// A missing number is an empty field, not "-", which keeps text out of the numeric CSV columns.
std::string CsvNumber(double value) { return std::isfinite(value) ? ShortestNumberText(value) : std::string(); }

// Passes each field through CsvField and ends the row with CR LF, the line end usual for CSV.
// Empty fields still get their comma, so the column count equals the size of the list.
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
  out += std::string("heights\t") + HeightRuleName(result.heights) + "\n";
  out += "slope_percent\t" + number(result.slopePercent) + "\t" + verdict(result.slopePass) + "\n";
  const LackOfFit& lof = result.lackOfFit;
  if (lof.tested) {
    out += "lack_of_fit\t" + number(lof.f) + "\t" + std::to_string(lof.dfLackOfFit) + "\t" +
           std::to_string(lof.dfPureError) + "\t" + number(lof.p) + "\t" + number(lof.sizePercent) + "\t" +
           (lof.flagged ? "not_linear" : "pass") + "\n";
  }
  if (std::isfinite(result.blankDetectionLimit)) out += "lod_blank\t" + number(result.blankDetectionLimit) + "\n";
  for (const CheckRow& row : result.checks) {
    out += "check\t" + OneLine(row.name) + "\t" + number(row.found) + "\t" + number(row.recoveryPercent) + "\t" +
           verdict(row.pass) + "\n";
  }
  for (const CarryOverRow& row : result.carryOver)
    out += "carryover\t" + OneLine(row.name) + "\t" + number(row.percent) + "\t" + OneLine(row.afterName) + "\t" +
           verdict(!row.flagged) + "\n";
  for (const std::string& warning : result.warnings) out += "warning\t" + OneLine(warning) + "\n";
  return out;
}

std::string CalibrationCsv(const Calibration& calibration, const CalibrationResult& result) {
  // What the operator typed is written as a spreadsheet must be given it: a name, a file
  // or a unit alone in its field that begins as a formula would does not run as one.
  const std::string& unit = calibration.concentrationUnit;
  const std::string unitField = SpreadsheetText(unit);
  const bool nernst = result.model == CalibrationModel::Nernst;
  std::string out = CsvRow({"quantity", "value", "standard error", "unit"});
  out += CsvRow({"model", nernst ? "line" : "extended", "", ""});
  if (!result.ok) {
    out += CsvRow({"no fit", result.error, "", ""});
    return out;
  }
  out += CsvRow({"slope", CsvNumber(result.slope), CsvNumber(result.slopeError), "mV/decade"});
  out += CsvRow({"intercept", CsvNumber(result.intercept), CsvNumber(result.interceptError), "mV"});
  if (!nernst) out += CsvRow({"K", CsvNumber(result.k), CsvNumber(result.kError), unitField});
  out += CsvRow({"r2", CsvNumber(result.rSquared), "", ""});
  out += CsvRow({"residual SD", CsvNumber(result.residualSd), "", "mV"});
  out += CsvRow({"points", std::to_string(result.points), "", ""});
  out += CsvRow({"lod", CsvNumber(result.detectionLimit), "", unitField});
  out += "\r\n";
  out += CsvRow({"entry", "file", "role", "name", "concentration [" + unit + "]", "peaks", "mean height [mV]",
                 "fitted height [mV]", "residual [mV]", "found concentration [" + unit + "]", "SD [" + unit + "]",
                 "RSD [%]", "95 % low [" + unit + "]", "95 % high [" + unit + "]", "note"});
  // In the order of the entries, as the window's table shows them.
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string entry = std::to_string(i + 1);
    const std::string file = SpreadsheetText(e.filePath);
    for (const StandardRow& row : result.standards) {
      if (row.entry != i) continue;
      out += CsvRow({entry, file, "standard", "", CsvNumber(row.concentration), std::to_string(row.peaks),
                     CsvNumber(row.meanHeight), CsvNumber(row.fittedHeight), CsvNumber(row.residual), "", "", "", "",
                     "", ""});
    }
    for (const SampleRow& row : result.samples) {
      if (row.entry != i) continue;
      out += CsvRow({entry, file, "sample", SpreadsheetText(row.name), "", std::to_string(row.peaks),
                     CsvNumber(row.meanHeight), "", "", CsvNumber(row.concentration), CsvNumber(row.sd),
                     CsvNumber(row.rsdPercent), CsvNumber(row.low), CsvNumber(row.high), SampleNote(row)});
    }
    // A check: its known and found concentration, the recovery in the note.
    for (const CheckRow& row : result.checks) {
      if (row.entry != i) continue;
      out += CsvRow({entry, file, "check", SpreadsheetText(row.name), CsvNumber(row.concentration),
                     std::to_string(row.peaks), CsvNumber(row.meanHeight), CsvNumber(row.meanHeight - row.deviation),
                     CsvNumber(row.deviation), CsvNumber(row.found), "", "", "", "",
                     "Recovery " + Format(row.recoveryPercent, std::chars_format::fixed, 2) +
                         " %: " + (row.pass ? "pass" : "fail")});
    }
    if (e.role == CalibrationRole::Blank) {
      out += CsvRow({entry, file, "blank", "", "", std::to_string(e.heights.size()),
                     e.heights.empty() ? "" : CsvNumber(Mean(e.heights)), "", "", "", "", "", "", "", ""});
    }
  }
  return out;
}

}  // namespace marvane
