#pragma once
// Text on a page, laid out as the platform's DrawText lays it out for the printouts:
// lines broken at CR LF (or a lone CR or LF), tabs expanded to stops every so many
// average character widths from the left of the rectangle, and "&" as a prefix
// character ("&&" gives one "&", "&x" gives x underlined).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/gdi_types.h"
#include "draw/canvas.h"
#include "print/page_canvas.h"

namespace marvane {

// A line of text after its prefix characters: what is shown, and which of its
// characters are underlined (ascending byte positions in text of the first byte of a
// UTF-8 character).
struct PrefixedLine {
  std::string text;
  std::vector<std::size_t> underlined;
  friend bool operator==(const PrefixedLine&, const PrefixedLine&) = default;
};
PrefixedLine ResolvePrefixes(std::string_view line);

// The lines of a text, without their line ends. A text ending in a line end has no
// empty line after it.
std::vector<std::string_view> SplitLines(std::string_view text);

// The tab stop after x: the next multiple of tabWidth from origin beyond x.
std::int32_t NextTabStop(std::int32_t x, std::int32_t origin, std::int32_t tabWidth);

// Writes text with its tabs expanded: the pieces between tabs one after the other from
// p, each tab moving on to the next stop (every tabWidth pixels from tabOrigin). Returns
// the x where the text ends.
std::int32_t TabbedTextOut(PageCanvas& canvas, Point p, std::string_view text, std::int32_t tabWidth,
                           std::int32_t tabOrigin);

// Called between the lines of a page; false stops the drawing.
using KeepDrawing = std::function<bool()>;

struct PageTextResult {
  std::size_t linesDrawn = 0;  // of the text's lines, from the first given
  bool stopped = false;        // keepDrawing answered false
};

// The lines from firstLine on, in font, from the top of rect down, left aligned, tabs
// every tabChars average character widths, prefixes resolved, clipped to rect. A line
// is drawn only when it fits whole above the bottom of rect, except the first, which is
// always drawn (and cut at the bottom). Lines longer than rect is wide are cut at its
// right edge. The canvas is left with no clip.
PageTextResult DrawPageText(PageCanvas& canvas, const std::vector<std::string_view>& lines, std::size_t firstLine,
                            const Rect& rect, const LOGFONT& font, int tabChars, const KeepDrawing& keepDrawing = {});

// One line centred both ways in rect and clipped to it, prefixes resolved; the canvas is
// left clipped to rect.
void DrawCenteredLine(PageCanvas& canvas, std::string_view text, const Rect& rect, const LOGFONT& font);

}  // namespace marvane
