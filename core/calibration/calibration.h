#pragma once
// What an operator measures to learn a concentration: standards of known concentration
// and samples, each with the peak heights taken from a data file's peak report, and the
// model that turns heights into concentrations.
//
// Heights are in mV throughout (the report's heights converted by the caller), and
// concentrations in the calibration's own unit text, which the numerics never interpret.

#include <cstddef>
#include <string>
#include <vector>

namespace marvane {

enum class CalibrationRole { Standard, Sample };

// The two models of the height h over the concentration c:
//   Nernst    h = a + S*log10(c)         (S in mV per decade, a in mV)
//   Extended  h = S*log10(1 + c/K)       (K in the concentration unit)
// The extended form follows the bend at low concentrations, where the carrier's
// background swamps the sample; it needs heights measured from the baseline.
enum class CalibrationModel { Nernst, Extended };

// How the peak heights are taken from a data file: the three parameters of the peak
// report (width of the area window, cut-off level, height method).
struct PeakHeightAnalysis {
  double peakWidth = 10;          // s
  double cutOffLevel = 10;        // % of the potential axis magnitude
  bool calculatedHeight = false;  // the vertex of the fitted parabola; false: the maximum
  friend bool operator==(const PeakHeightAnalysis&, const PeakHeightAnalysis&) = default;
};

struct CalibrationEntry {
  std::string filePath;          // the data file the peaks come from (UTF-8)
  std::vector<int> peakNumbers;  // the report's peak numbers used; empty means all peaks
  CalibrationRole role = CalibrationRole::Standard;
  double concentration = 0.0;   // standards: the known concentration
  std::string sampleName;       // samples: the operator's name for it
  std::vector<double> heights;  // mV, one per peak used (each replicate a point)
  friend bool operator==(const CalibrationEntry&, const CalibrationEntry&) = default;
};

struct Calibration {
  std::vector<CalibrationEntry> entries;
  std::string concentrationUnit = "mol/L";
  CalibrationModel model = CalibrationModel::Nernst;
  // The baseline level in mV for the limit of detection: where the extrapolated
  // Nernstian line meets it. 0 when heights are measured from the baseline.
  double baselineHeight = 0.0;
  // The analysis the heights were taken with; recorded in the file.
  PeakHeightAnalysis analysis;
  friend bool operator==(const Calibration&, const Calibration&) = default;
};

// How messages name an entry: "Entry 2 (std2.wvd)", numbered from 1 in the order of the
// calibration, with the data file's name (without its folder) when it has one.
std::string EntryLabel(std::size_t index, const CalibrationEntry& entry);

// The least number of different concentrations among the standards: with two, a line
// goes through both and leaves no degree of freedom for the uncertainties.
inline constexpr int kMinStandardConcentrations = 3;

// One standard after the fit. Residuals are measured minus fitted, in mV.
struct StandardRow {
  std::size_t entry = 0;  // index into Calibration::entries
  double concentration = 0.0;
  int peaks = 0;
  double meanHeight = 0.0;
  double fittedHeight = 0.0;
  double residual = 0.0;              // meanHeight - fittedHeight
  std::vector<double> peakResiduals;  // one per height
};

// One sample after the fit. Values that cannot be given are NaN, with the reason in note.
struct SampleRow {
  std::size_t entry = 0;
  std::string name;
  int peaks = 0;
  double meanHeight = 0.0;
  double concentration = 0.0;  // the fit's inverse at meanHeight
  double sd = 0.0;             // of the per-peak concentrations (n - 1 in the denominator)
  double rsdPercent = 0.0;     // sd over the mean of the per-peak concentrations
  double low = 0.0;            // the 95 % interval from the fit's uncertainty
  double high = 0.0;
  bool belowDetection = false;  // concentration under the limit of detection
  std::string note;
};

struct CalibrationResult {
  bool ok = false;
  std::string error;  // why there is no fit; empty when ok
  CalibrationModel model = CalibrationModel::Nernst;

  double slope = 0.0;  // S, mV per decade
  double slopeError = 0.0;
  double intercept = 0.0;  // a, mV (Nernst)
  double interceptError = 0.0;
  double k = 0.0;  // K, concentration unit (Extended)
  double kError = 0.0;
  double rSquared = 0.0;
  double residualSd = 0.0;  // mV, sqrt(sum of squared residuals / degreesOfFreedom)
  int points = 0;
  int degreesOfFreedom = 0;
  int iterations = 0;  // Gauss-Newton steps of the extended fit

  double detectionLimit = 0.0;  // concentration unit; NaN when the line has no slope

  std::vector<StandardRow> standards;
  std::vector<SampleRow> samples;
  std::vector<std::string> warnings;  // the fit stands, but the operator should know
};

}  // namespace marvane
