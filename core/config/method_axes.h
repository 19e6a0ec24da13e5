#pragma once
// The two axis ranges a method's four axis texts give. Every place that takes the axes
// from a method (start-up, method selection, loading a data file, zoom, the tools) parses
// them here, so that a text that does not parse is treated the same everywhere: the axis
// keeps the range it had.

#include "config/settings.h"
#include "units/value_text.h"

namespace marvane {

struct MethodAxes {
  AxisRange time;
  AxisRange potential;
};

// The ranges of the default method's axis texts (DefaultMethodRecord), "0" / "100 s" and
// "-100" / "300 mV".
MethodAxes DefaultAxes();

struct AxesParsed {
  bool time = false;
  bool potential = false;
};

// Parses the method's axis texts over the ranges given; an axis whose texts do not parse
// keeps the range it had. Says which of the two were taken.
AxesParsed ParseMethodAxes(const MethodRecord& method, AxisRange& timeAxis, AxisRange& potentialAxis);
AxesParsed ParseMethodAxes(const MethodRecord& method, MethodAxes& axes);
// The time axis alone.
bool ParseMethodTimeAxis(const MethodRecord& method, AxisRange& timeAxis);

}  // namespace marvane
