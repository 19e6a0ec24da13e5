#pragma once
// The plain-text report of a calibration: the fit's parameters with their units, the
// table of standards with residuals and the table of samples. Lines end with LF; the
// columns of a table are separated by one tab. Values that do not exist are "-".

#include <string>

#include "calibration/calibration.h"

namespace marvane {

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result);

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
