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

// A number as printf's "%.6g" writes it in the C locale whatever the program's locale,
// and "-" for a value that does not exist (NaN).
std::string ResultNumber(double value);

// The fit and the samples for scripts, one line each, fields separated by one tab,
// lines ended by LF: "slope" (mV per decade), "intercept" (mV), "r2", "lod" (in the
// calibration's unit), for the extended form also "K"; then per sample "sample", its
// name, the concentration, SD, RSD in percent and the 95 % interval's low and high
// ends. Numbers as ResultNumber; tabs and line ends in a name become spaces. Expects a
// result that is ok.
std::string CalibrationResultLines(const CalibrationResult& result);

// The results as CSV (RFC 4180: fields separated by commas, quoted where they hold a
// comma, a quote or a line end, lines ended by CR LF): the fit's quantities with their
// units, a blank line, then a table with a row per entry. Numbers in their shortest
// exact form; a value that does not exist is an empty field.
std::string CalibrationCsv(const Calibration& calibration, const CalibrationResult& result);

}  // namespace marvane
