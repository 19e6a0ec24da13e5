#pragma once
// What an operator measures to learn a concentration: standards of known concentration
// and samples, each with the peak heights taken from a data file's peak report, and the
// model that turns heights into concentrations.
//
// Heights are in mV throughout (the report's heights converted by the caller), and
// concentrations in the calibration's own unit text, which the numerics never interpret.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

// Standards are fitted; samples are found; checks are standards measured among the
// samples to see the calibration hold (and to correct drift); blanks are the carrier
// alone, for the limit of detection.
enum class CalibrationRole { Standard, Sample, Check, Blank };

// Where a peak's height is measured from: the zero of the shifted potential (the report's
// rule, and the meaning of a calibration file that does not say), the carrier's level
// just before the peak rises, so that an electrode's offset and drift cancel, or the
// run's carrier level in the ion's activity scale with the tail of the injections before
// taken off (ActivityHeight in analysis/peak_heights.h), so that a peak on a strong
// standard's tail is measured as if it stood alone.
enum class HeightRule { Zero, Baseline, Activity };

// Drift correction of the samples by the checks measured between them (bracketing).
enum class DriftCorrection { None, Checks };

// The carrier's level before a peak is taken from the points in this many seconds before
// the peak's start (BaselineLevel in analysis/peak_heights.h).
inline constexpr double kBaselineWindowSeconds = 5.0;

// The two models of the height h over the concentration c:
//   Nernst    h = a + S*log10(c)         (S in mV per decade, a in mV)
//   Extended  h = S*log10(1 + c/K)       (K in the concentration unit)
// The extended form follows the bend at low concentrations, where the carrier's
// background swamps the sample; it needs heights measured from the baseline.
enum class CalibrationModel { Nernst, Extended };

// How the peak heights are taken from a data file: the three parameters of the peak
// report (width of the area window, cut-off level, height method), where heights are
// measured from, and an absolute threshold in place of the cut-off level.
struct PeakHeightAnalysis {
  double peakWidth = 10;          // s
  double cutOffLevel = 10;        // % of the potential axis magnitude
  bool calculatedHeight = false;  // the vertex of the fitted parabola; false: the maximum
  HeightRule heights = HeightRule::Zero;
  // Above 0: a peak is an excursion from the reference (zero or baseline) of more than this
  // many mV, and ends below two thirds of it; 0: the cut-off level decides.
  double thresholdMv = 0;
  friend bool operator==(const PeakHeightAnalysis&, const PeakHeightAnalysis&) = default;
};

// Where a peak stands in its run, as the analysis found it.
struct PeakPlace {
  int injection = 0;      // the injection (cycle of the run's method) it belongs to, from 1; 0 not known
  double phase = 0;       // s from its cycle's start to the peak's maximum
  double startPhase = 0;  // s from its cycle's start to where its excursion began
  // mV by which the carrier's level before it stands beyond the run's carrier level (the
  // lowest of the levels before the run's peaks), the peak's way; and whether the carrier
  // fell towards that level in its window before the peak (from its first points by more
  // than half the excess), as a tail dies away and a drifting carrier does not.
  double excess = 0;
  bool decaying = false;
  friend bool operator==(const PeakPlace&, const PeakPlace&) = default;
};

struct CalibrationEntry {
  std::string filePath;          // the data file the peaks come from (UTF-8)
  std::vector<int> peakNumbers;  // the report's peak numbers used; empty means all peaks
  CalibrationRole role = CalibrationRole::Standard;
  double concentration = 0.0;   // standards and checks: the known concentration
  std::string sampleName;       // samples and checks: the operator's name for it
  std::vector<double> heights;  // mV, one per peak used (each replicate a point)
  // The injections of the entry's run (its method's cycles) when the heights were taken;
  // 0 when not known. All peaks of a run whose count differs draw a warning.
  int injections = 0;
  // Where each height's peak stands (one per height), when the analysis tells it.
  std::vector<PeakPlace> places;
  // The injections whose window of the run's cycle held no peak, from 1.
  std::vector<int> emptyInjections;
  // When the run began: the date and time its data file's description was stamped with,
  // in seconds (CalendarSeconds); nothing when the description does not hold them.
  std::optional<double> startTime;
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
  // For the slope check against Nernst's 1000 ln(10) R T / (z F) mV per decade.
  double temperature = 25.0;  // degrees Celsius
  int charge = 1;             // the ion's charge number z, signed, not 0
  DriftCorrection drift = DriftCorrection::None;
  double checkLimitPercent = 5.0;      // a check passes within 100 % +- this recovery
  double carryOverLimitPercent = 1.0;  // carry-over above this is flagged
  double slopeLowPercent = 95.0;       // the slope check passes within these percentages
  double slopeHighPercent = 105.0;
  friend bool operator==(const Calibration&, const Calibration&) = default;
};

// The ranges a calibration's settings are held to, as its file and the settings dialog
// check them.
bool TemperatureValid(double celsius);           // from -50 to 150 degrees Celsius
bool ChargeValid(double z);                      // a whole number from -4 to 4 other than 0
bool ThresholdValid(double mv);                  // above 0 and below 10000 mV (0: none, checked apart)
bool LimitPercentValid(double percent);          // above 0 and below 100
bool SlopeLimitsValid(double low, double high);  // 0 < low < high
// A width or cut-off level of the analysis as the settings' Real48 holds it, when that is
// above 0; nothing otherwise.
std::optional<double> AnalysisValue(double value);

// The settings alone: the calibration without its entries, the record a calibration's
// settings are kept, edited and handed on in.
Calibration CalibrationSettingsOf(const Calibration& calibration);
// Every setting of settings into calibration, its entries kept.
void ApplyCalibrationSettings(const Calibration& settings, Calibration& calibration);

// How messages name an entry: "Entry 2 (std2.wvd)", numbered from 1 in the order of the
// calibration, with the data file's name (without its folder) when it has one.
std::string EntryLabel(std::size_t index, const CalibrationEntry& entry);

// A new calibration as the window and the tool start one: heights from the baseline.
Calibration NewCalibration();

// The rule as the file names it: "zero", "baseline", "activity"; and the rule of a name.
const char* HeightRuleName(HeightRule rule);
std::optional<HeightRule> HeightRuleOf(std::string_view name);

// The role as the file and the windows name it: "standard", "sample", "check", "blank".
const char* RoleName(CalibrationRole role);

// The role of a name as RoleName gives it; nothing for any other text.
std::optional<CalibrationRole> RoleOf(std::string_view name);

// Standards and checks have a known concentration; samples and checks a name.
inline bool HasConcentration(CalibrationRole role) {
  return role == CalibrationRole::Standard || role == CalibrationRole::Check;
}
inline bool HasName(CalibrationRole role) { return role == CalibrationRole::Sample || role == CalibrationRole::Check; }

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
  // What each height was divided by: the sensitivity the checks around the sample show
  // (SensitivityAt in calibration_quality.h); 1 without drift correction.
  double sensitivity = 1.0;
};

// A check standard after the fit: found with the (uncorrected) heights, its recovery.
struct CheckRow {
  std::size_t entry = 0;
  std::string name;
  double concentration = 0.0;  // the known one
  int peaks = 0;
  double meanHeight = 0.0;
  double deviation = 0.0;        // meanHeight minus the fitted height at concentration, mV
  double sensitivity = 0.0;      // meanHeight over the fitted height at concentration
  double found = 0.0;            // NaN where the model has no inverse
  double recoveryPercent = 0.0;  // 100 * found / concentration
  bool pass = false;
};

// The carry-over into an entry (the low one) measured right after one at a higher
// concentration (the high one), in concentration as laboratories define it: the low
// entry's first result less its own level (the concentration of its other peaks), over
// the step between the two entries' concentrations, in percent.
struct CarryOverRow {
  std::size_t entry = 0;  // the low entry
  std::string name;       // its name, else its label ("Entry 3 (std3.wvd)")
  std::size_t after = 0;  // the high entry, the one before it
  std::string afterName;
  double percent = 0.0;
  bool flagged = false;  // above the calibration's carryOverLimitPercent
};

// The peaks of an entry that stand on the tail of the injections before them: where the
// carrier's level before a peak stands beyond the run's carrier level (PeakPlace::excess)
// by more than kOnTailSharePercent of the peak's height and was still dying away
// (PeakPlace::decaying). Told for heights above the baseline, which such a tail makes
// low; the activity rule takes it off.
struct TailRow {
  std::size_t entry = 0;
  std::string name;        // the entry's name, else its label
  std::vector<int> peaks;  // the run's peak numbers, from 1
  double excess = 0.0;     // mV, the largest of theirs
};
inline constexpr double kOnTailSharePercent = 1.0;

// The lack-of-fit F test from replicate peaks: the spread of the concentrations' means
// about the curve against the spread of the peaks about their means; and its size, how
// far the standards' means read back through the curve lie from their concentrations.
// A lack of fit matters, and is flagged, when it is significant and larger than
// kLackOfFitSizePercent: replicates that agree closely make a tiny bend significant.
struct LackOfFit {
  bool tested = false;  // replicates at one concentration at least, and a curve with freedom left
  double f = 0.0;
  int dfLackOfFit = 0;  // concentrations - 2
  int dfPureError = 0;  // peaks - concentrations
  double p = 0.0;
  // The largest |found / known - 1| of the standards' concentrations, their mean heights
  // read back through the curve, in percent; NaN where one has no concentration.
  double sizePercent = 0.0;
  bool flagged = false;  // p < kLackOfFitAlpha and sizePercent > kLackOfFitSizePercent
};
inline constexpr double kLackOfFitAlpha = 0.05;
// The errors of the first and the second kind of the blanks' limit of detection.
inline constexpr double kBlankAlpha = 0.05;
inline constexpr double kBlankBeta = 0.05;
inline constexpr double kLackOfFitSizePercent = 1.0;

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
  // The blanks' limit of detection (BlankDetectionLimit in calibration_quality.h), through
  // the model; NaN without two blank values.
  double blankDetectionLimit = std::numeric_limits<double>::quiet_NaN();

  HeightRule heights = HeightRule::Zero;  // the rule the heights were taken with
  double nernstSlope = 0.0;               // mV per decade at the calibration's temperature and z
  double slopePercent = 0.0;              // slope over nernstSlope, in percent
  bool slopePass = false;
  LackOfFit lackOfFit;

  std::vector<StandardRow> standards;
  std::vector<SampleRow> samples;
  std::vector<CheckRow> checks;
  std::vector<CarryOverRow> carryOver;
  std::vector<TailRow> tails;
  std::vector<std::string> warnings;  // the fit stands, but the operator should know
};

}  // namespace marvane
