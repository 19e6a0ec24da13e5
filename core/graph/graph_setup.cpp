#include "graph/graph_setup.h"

#include <cmath>

#include "common/real48.h"

namespace marvane {

void DrawStylePreview(Canvas& c, const GraphStyle& style, Point origin) {
  const auto at = [&](std::int32_t x, std::int32_t y) { return Point{origin.x + x, origin.y + y}; };
  // Drops an inverting mode or a clip left by earlier drawing.
  c.SetInvert(false);
  c.ClearClip();
  c.SetBackgroundColor(style.backgroundColor);
  c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
  c.Rectangle(Rect{origin.x + 136, origin.y + 38, origin.x + 234, origin.y + 128}, style.backgroundColor);

  c.SetPen(Pen{style.markStyle.get(), style.markColor});
  // The lines stop short of column 233, the frame's right edge, since LineTo leaves out its end
  // pixel.
  for (std::int32_t y : {61, 83, 105}) {
    c.MoveTo(at(137, y));
    c.LineTo(at(233, y));
  }
  for (std::int32_t x : {161, 185, 209}) {
    c.MoveTo(at(x, 39));
    c.LineTo(at(x, 127));
  }

  c.SetPen(Pen::Solid(style.lineColor));
  c.MoveTo(at(137, 83));
  // The first LineTo has no length and draws nothing. The curve swings 30 rows either way,
  // reaching row 53 at i = 24.
  for (std::int32_t i = 0; i <= 96; ++i) c.LineTo(at(137 + i, 83 - RoundHalfEven(30 * std::sin(i / 15.0))));
}

}  // namespace marvane
