#include "config/method_axes.h"

namespace marvane {

MethodAxes DefaultAxes() {
  MethodAxes axes;
  ParseMethodAxes(DefaultMethodRecord(), axes);
  return axes;
}

bool ParseMethodTimeAxis(const MethodRecord& method, AxisRange& timeAxis) {
  return ParseTimeRange(method.timeMinText.str(), method.timeMaxText.str(), timeAxis);
}

AxesParsed ParseMethodAxes(const MethodRecord& method, AxisRange& timeAxis, AxisRange& potentialAxis) {
  AxesParsed parsed;
  parsed.time = ParseMethodTimeAxis(method, timeAxis);
  parsed.potential = ParsePotentialRange(method.potentialMinText.str(), method.potentialMaxText.str(), potentialAxis);
  return parsed;
}

AxesParsed ParseMethodAxes(const MethodRecord& method, MethodAxes& axes) {
  return ParseMethodAxes(method, axes.time, axes.potential);
}

}  // namespace marvane
