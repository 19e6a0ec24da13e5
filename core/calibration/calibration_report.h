#pragma once
// The plain-text report of a calibration: the fit's parameters with their units, the
// table of standards with residuals and the table of samples, then the warnings as
// "Note: ..." lines. Lines end with LF; the columns of a table are separated by one tab.
// Values that do not exist are "-".

#include <string>
#include <vector>

#include "calibration/calibration.h"

namespace marvane {

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result);

// A concentration as the tables show it, four significant digits ("1.234e-04"); "-" for
// one that does not exist.
std::string ConcentrationText(double value);
// The 95 % interval "1.200e-04 .. 1.268e-04"; "-" without one.
std::string IntervalText(double low, double high);

// One table of the results: its title, its columns' headings and its rows of cell texts
// (as many as headings). The windows show these as tables and the printout lays them out
// in measured columns; CalibrationReport writes them tab-separated after the fit's lines.
// A table without headings is a list of "label:" and value pairs. name says which table
// it is ("standards", "checks", ...), for the windows to name their controls by.
struct ResultTable {
  std::string title;
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
  std::string name;
};

// A table as text: its title, its headings (if any) and its rows, one line each, the
// cells separated by one tab, every line ended by LF.
std::string ResultTableText(const ResultTable& table);

// The fit's model as title ("Calibration: Nernstian line h = a + S*log10(c)"), then
// without headings its parameters, r^2, residual SD and limit of detection, each a
// "label:" and its value; without a fit the one row "No fit:" and why. Named "fit".
ResultTable CalibrationFitTable(const Calibration& calibration, const CalibrationResult& result);
// The same as lines: the title, then each label and value with a tab between ("No fit: ..."
// without a fit).
std::string CalibrationFitText(const Calibration& calibration, const CalibrationResult& result);
// The standards' and the samples' tables, in that order; none without a fit.
std::vector<ResultTable> CalibrationTables(const Calibration& calibration, const CalibrationResult& result);

// The quality of a fitted calibration as tables, in this order (none without a fit):
// "Quality" without headings (where the heights are from, the temperature and z, the
// lack-of-fit test when it could not be made, the blanks' limit of detection when there
// are blanks); the slope check against Nernst's slope; the lack-of-fit test when made;
// the checks, the carry-over and the warnings when there are any.
std::vector<ResultTable> QualityTables(const Calibration& calibration, const CalibrationResult& result);
// CalibrationTables, then QualityTables: every table the calibration window shows.
std::vector<ResultTable> CalibrationAndQualityTables(const Calibration& calibration, const CalibrationResult& result);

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
// exact form; a value that does not exist is an empty field. Names, files and the unit
// alone in a field are written as SpreadsheetText.
std::string CalibrationCsv(const Calibration& calibration, const CalibrationResult& result);

}  // namespace marvane
