#include "draw/scaled_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvane {

ScaledCanvas::ScaledCanvas(Canvas& surface, double scale)
    : surface_(surface), scale_(std::isfinite(scale) && scale > 0 ? scale : 1) {}

std::int32_t ScaledCanvas::ToSurface(std::int32_t v) const {
  // Held to the range of a coordinate: a far point of a huge scale stays far, not wrapped.
  constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::lround(std::clamp(v * scale_, -kLimit, kLimit)));
}

std::int32_t ScaledCanvas::Width() const { return static_cast<std::int32_t>(std::floor(surface_.Width() / scale_)); }

std::int32_t ScaledCanvas::Height() const { return static_cast<std::int32_t>(std::floor(surface_.Height() / scale_)); }

}  // namespace marvane
