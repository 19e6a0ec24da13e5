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

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result) {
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

  out += "\nStandards\n";
  out += "Concentration" + Bracketed(unit) + "\tPeaks\tMean height [mV]\tFitted [mV]\tResidual [mV]\n";
  for (const StandardRow& row : result.standards) {
    out += Concentration(row.concentration) + "\t" + std::to_string(row.peaks) + "\t" + Millivolts(row.meanHeight) +
           "\t" + Millivolts(row.fittedHeight) + "\t" + Millivolts(row.residual) + "\n";
  }

  out += "\nSamples\n";
  out += "Sample\tPeaks\tMean height [mV]\tConcentration" + Bracketed(unit) + "\tSD" + Bracketed(unit) +
         "\tRSD [%]\t95 % interval" + Bracketed(unit) + "\tNote\n";
  for (const SampleRow& row : result.samples) {
    const std::string interval =
        std::isfinite(row.low) ? Concentration(row.low) + " .. " + Concentration(row.high) : std::string("-");
    const std::string note = SampleNote(row);
    out += row.name + "\t" + std::to_string(row.peaks) + "\t" + Millivolts(row.meanHeight) + "\t" +
           Concentration(row.concentration) + "\t" + Concentration(row.sd) + "\t" +
           Format(row.rsdPercent, std::chars_format::fixed, 2) + "\t" + interval + "\t" + note + "\n";
  }
  for (const std::string& warning : result.warnings) out += "\nNote: " + warning + "\n";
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

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += CsvField(fields[i]);
  }
  return row + "\r\n";
}

}  // namespace

std::string ResultNumber(double value) { return Format(value, std::chars_format::general, 6); }

std::string CalibrationResultLines(const CalibrationResult& result) {
  std::string out = "slope\t" + ResultNumber(result.slope) + "\n";
  out += "intercept\t" + ResultNumber(result.intercept) + "\n";
  out += "r2\t" + ResultNumber(result.rSquared) + "\n";
  out += "lod\t" + ResultNumber(result.detectionLimit) + "\n";
  if (result.model == CalibrationModel::Extended) out += "K\t" + ResultNumber(result.k) + "\n";
  for (const SampleRow& row : result.samples) {
    out += "sample\t" + OneLine(row.name) + "\t" + ResultNumber(row.concentration) + "\t" + ResultNumber(row.sd) +
           "\t" + ResultNumber(row.rsdPercent) + "\t" + ResultNumber(row.low) + "\t" + ResultNumber(row.high) + "\n";
  }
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
  }
  return out;
}

}  // namespace marvane
