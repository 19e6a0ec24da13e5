#pragma once
// The canvas of a printed page: the drawing of Canvas plus what text on paper needs -
// the device's resolution, a font chosen by its LOGFONT, the font's metrics and text
// placed by its top-left corner. The printer, a PDF file and an image in the tests all
// draw through it.
//
// Coordinates are device pixels with the origin at the top-left corner of the printable
// area. Texts are UTF-8. Text drawn with TextOut is transparent: only the glyphs are
// painted.

#include <cstdint>
#include <string_view>

#include "common/gdi_types.h"
#include "draw/canvas.h"

namespace marvane {

struct TextMetrics {
  std::int32_t height = 0;            // of a line: ascent + descent, no external leading
  std::int32_t ascent = 0;            // from the top of a line to the baseline
  std::int32_t averageCharWidth = 0;  // the font's average character width
  friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

class PageCanvas : public Canvas {
 public:
  // Dots per inch across and down (LOGPIXELSX, LOGPIXELSY).
  virtual std::int32_t PixelsPerInchX() const = 0;
  virtual std::int32_t PixelsPerInchY() const = 0;

  // Makes font the font of all text drawn from now on. Its heights and widths are
  // device pixels: a positive lfHeight is the height of the character cell, a negative
  // one the height of the characters without internal leading.
  virtual void SelectFont(const LOGFONT& font) = 0;
  virtual TextMetrics GetTextMetrics() const = 0;
  // The width of text in the selected font, in pixels.
  virtual std::int32_t TextExtent(std::string_view text) const = 0;
  // text in the selected font and the text colour, the top-left corner of its line at
  // p, clipped to the clip in force. No prefix characters, no tabs.
  virtual void TextOut(Point p, std::string_view text) = 0;
};

}  // namespace marvane
