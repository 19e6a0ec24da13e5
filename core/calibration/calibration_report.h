#pragma once
// The plain-text report of a calibration: the fit's parameters with their units, the
// table of standards with residuals and the table of samples. Lines end with LF; the
// columns of a table are separated by one tab. Values that do not exist are "-".

#include <string>
#include <vector>

#include "calibration/calibration.h"

namespace marvane {

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result);

// One table of the results: its title, its columns' headings and its rows of cell texts
// (as many as headings). The windows show these as tables; CalibrationReport writes
// them tab-separated after the fit's lines.
struct ResultTable {
  std::string title;
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
};
// The fit's model, parameters and limit of detection, one per line ("No fit: ..."
// without a fit).
std::string CalibrationFitText(const Calibration& calibration, const CalibrationResult& result);
// The standards' and the samples' tables, in that order; none without a fit.
std::vector<ResultTable> CalibrationTables(const Calibration& calibration, const CalibrationResult& result);
// The fit's warnings, each as "Note: ..." on a line of its own.
std::string CalibrationNotes(const CalibrationResult& result);

// The report's second part, about the quality of a fitted calibration: where the heights
// are from, the temperature and charge, the slope check, the lack-of-fit test, the
// blanks' limit of detection, and tables of the checks and of the carry-over.
std::string QualityReport(const Calibration& calibration, const CalibrationResult& result);

inline constexpr int kDefaultResultPrecision = 6;

// A number as printf's "%.6g" writes it (or with precision significant digits) in the C
// locale whatever the program's locale, and "-" for a value that does not exist (NaN).
std::string ResultNumber(double value, int precision = kDefaultResultPrecision);

// The fit and the samples for scripts, one line each, fields separated by one tab,
// lines ended by LF: "slope" (mV per decade), "intercept" (mV), "r2", "lod" (in the
// calibration's unit), for the extended form also "K"; then per sample "sample", its
// name, the concentration, SD, RSD in percent and the 95 % interval's low and high
// ends. Then "heights" and the rule ("baseline" or "zero"); "slope_percent", the slope in
// percent of Nernst's and "pass" or "fail"; with replicates "lack_of_fit", F, its two
// degrees of freedom and p; with blanks "lod_blank" and the concentration; per check
// "check", its name, the concentration found, the recovery in percent and "pass" or
// "fail"; per entry after a higher one "carryover", its name and the percentage; per
// warning "warning" and its text. Numbers as ResultNumber with precision significant
// digits; tabs and line ends in a name become spaces. Expects a result that is ok.
std::string CalibrationResultLines(const CalibrationResult& result, int precision = kDefaultResultPrecision);

// The results as CSV (RFC 4180: fields separated by commas, quoted where they hold a
// comma, a quote or a line end, lines ended by CR LF): the fit's quantities with their
// units, a blank line, then a table with a row per entry. Numbers in their shortest
// exact form; a value that does not exist is an empty field.
std::string CalibrationCsv(const Calibration& calibration, const CalibrationResult& result);

}  // namespace marvane
