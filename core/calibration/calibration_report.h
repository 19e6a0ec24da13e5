#pragma once
// The plain-text report of a calibration: the fit's parameters with their units, the
// table of standards with residuals and the table of samples. Lines end with LF; the
// columns of a table are separated by one tab. Values that do not exist are "-".

#include <string>

#include "calibration/calibration.h"

namespace marvane {

std::string CalibrationReport(const Calibration& calibration, const CalibrationResult& result);

}  // namespace marvane
