#pragma once
// Peak analysis of a measured series. Peaks are excursions of the shifted potential (the
// measured potential plus the method's potential shift) away from zero, in either
// direction; no baseline is fitted. A peak starts above a high threshold and ends below a
// low one, so noise around one threshold does not split it. Each peak gets a time and a
// height (the sample of largest magnitude, or the vertex of a least-squares parabola
// through its upper half) and an area summed by trapezoids over a window around it.
// The result is the tab-separated report table and the same peaks as data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "data/point_series.h"
#include "units/value_text.h"

namespace marvane {

inline constexpr const char* kNoDataText = "No data for analysis";
inline constexpr const char* kCalculationErrorText = "Calculation error";

// The three parameters of the analysis, as the settings hold them.
struct ReportParameters {
  double peakWidth = 10;    // s, width of the area window centred on the peak time (a Real48 value)
  double cutOffLevel = 10;  // % of the potential axis magnitude (a Real48 value)
  std::uint16_t peakHeightMethod = kPeakHeightMaximum;  // 980 maximum, 981 calculated (any other: maximum)
};
ReportParameters ReportParametersOf(const DisplaySettings& display);
void StoreReportParameters(const ReportParameters& parameters, DisplaySettings& display);
// A width or cut-off level as typed: a number (ParseNumber) that is above 0 once
// rounded to the Real48 it is held in. On refusal value is left untouched.
bool ParseReportValue(std::string_view text, double& value);

// The unit of the area column, chosen by the magnitude of the potential axis.
struct AreaUnit {
  const char* name;  // "Vs", "mVs" or "uVs"
  double divisor;    // 1, 0.001 or 0.000001 as the nearest Real48
};
AreaUnit AreaUnitFor(double magnitude);

// Decimals of an area value in the table: fewer for larger magnitudes.
int AreaDecimals(double area);

struct Peak {
  int number = 0;              // 1 upwards, in the order of the series
  std::size_t startIndex = 0;  // first point above the high threshold
  std::size_t endIndex = 0;    // point where the peak ended (below the low threshold, or the last point)
  std::size_t maxIndex = 0;    // first point of largest magnitude
  double time = 0;             // s
  double height = 0;           // V of shifted potential, signed
  double area = 0;             // in the area unit, signed
};

enum class PeakAnalysisOutcome {
  Analysed,          // text holds the table (perhaps with no peak rows)
  NoData,            // the series is empty
  CalculationError,  // a parabola fit had no solution: the rows before it, then kCalculationErrorText
};

struct PeakReport {
  PeakAnalysisOutcome outcome = PeakAnalysisOutcome::Analysed;
  std::string text;  // what the report box shows; lines end with CR LF
  AreaUnit areaUnit{"Vs", 1};
  std::vector<Peak> peaks;  // the peaks of the table's rows
};

// The whole analysis. timeAxis and potentialAxis give the display units and decimals of
// the table, potentialAxis.magnitude also the thresholds and the area unit.
PeakReport AnalysePeaks(const PointSeries& series, double potentialShift, const AxisRange& timeAxis,
                        const AxisRange& potentialAxis, const ReportParameters& parameters);

// The vertex of the least-squares parabola through the points around maxIndex whose
// shifted potential lies above half the maximum's (signed comparison) and the first
// point at or below it on each side, in seconds and volts. At least three points: where
// the series ends on one side, the walk on the other side takes more.
struct PeakVertex {
  double time = 0;
  double height = 0;
};
enum class PeakFitOutcome {
  Fitted,      // vertex holds the parabola's vertex
  Degenerate,  // fewer than three points, no finite vertex (a zero or vanishing leading
               // coefficient), or a vertex outside the fitted points' times: the peak
               // keeps its maximum
  Failed,      // the normal equations have a zero pivot (the points share fewer than three times)
};
struct PeakFitResult {
  PeakFitOutcome outcome = PeakFitOutcome::Degenerate;
  PeakVertex vertex;
  std::size_t firstIndex = 0;  // the fitted points
  std::size_t lastIndex = 0;
};
PeakFitResult PeakFit(const PointSeries& series, double potentialShift, std::size_t maxIndex);

}  // namespace marvane
