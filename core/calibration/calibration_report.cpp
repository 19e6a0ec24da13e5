#include "calibration/calibration_report.h"

#include <charconv>
#include <cmath>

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
    std::string note = row.note;
    if (row.belowDetection)
      note = note.empty() ? "Below the limit of detection." : "Below the limit of detection. " + note;
    out += row.name + "\t" + std::to_string(row.peaks) + "\t" + Millivolts(row.meanHeight) + "\t" +
           Concentration(row.concentration) + "\t" + Concentration(row.sd) + "\t" +
           Format(row.rsdPercent, std::chars_format::fixed, 2) + "\t" + interval + "\t" + note + "\n";
  }
  for (const std::string& warning : result.warnings) out += "\nNote: " + warning + "\n";
  return out;
}

}  // namespace marvane
