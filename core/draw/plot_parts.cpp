#include "draw/plot_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace marvane {

void PlotRange::Take(double v) {
  if (!std::isfinite(v)) return;
  low = std::min(low, v);
  high = std::max(high, v);
}

void PlotRange::Pad(double share, double single) {
  const double pad = high > low ? (high - low) * share : single;
  low -= pad;
  high += pad;
}

double NiceAxisStep(double span) {
  const double raw = span / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}

std::string AxisNumberText(double value, double step, int digits) {
  if (std::fabs(value) < std::fabs(step) * 1e-9) value = 0;
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

double PlotScale(double scale) { return std::isfinite(scale) && scale > 1 ? scale : 1.0; }

std::int32_t ScaledPixels(int n, double scale) { return static_cast<std::int32_t>(std::lround(n * scale)); }

Point PlotPixel(const Rect& frame, double fx, double fy) {
  const double px = frame.left + fx * (frame.width() - 1);
  const double py = frame.bottom - 1 - fy * (frame.height() - 1);
  const auto clamp = [](double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e6, 1e6))); };
  return {clamp(px), clamp(py)};
}

void DrawOutline(Canvas& canvas, const Rect& f) {
  canvas.MoveTo({f.left, f.top});
  canvas.LineTo({f.right - 1, f.top});
  canvas.LineTo({f.right - 1, f.bottom - 1});
  canvas.LineTo({f.left, f.bottom - 1});
  canvas.LineTo({f.left, f.top});
}

}  // namespace marvane
