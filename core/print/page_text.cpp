/*
 * Breaks text into lines, resolves their prefix characters and writes them onto a canvas run by
 * run. DrawPageText and DrawCenteredLine select the font and clip, then pass resolved lines to
 * WriteLine; TabbedTextOut passes its text unresolved and uses the font already selected.
 * WriteLine carries x from run to run, so measuring and drawing must happen with the same font
 * selected.
 */
#include "print/page_text.h"

#include <algorithm>

namespace marvane {

namespace {

// Writes the line from p: runs of characters between tabs and underline changes, each
// measured to place the next. Underlined characters are written in an underlined copy
// of font.
std::int32_t WriteLine(PageCanvas& canvas, const PrefixedLine& line, Point p, std::int32_t tabWidth,
                       std::int32_t tabOrigin, const LOGFONT* font) {
  std::int32_t x = p.x;
  std::size_t next = 0;  // into line.underlined
  const std::string& s = line.text;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\t') {
      x = NextTabStop(x, tabOrigin, tabWidth);
      ++i;
      continue;
    }
    const bool underlined = next < line.underlined.size() && line.underlined[next] == i;
    std::size_t end = i + 1;
    if (!underlined) {
      // A plain run ends at the next underlined position or at a tab, whichever comes first.
      // "&Save\tCtrl" is written as an underlined "S", then "ave", a tab and "Ctrl".
      const std::size_t stop = next < line.underlined.size() ? line.underlined[next] : s.size();
      while (end < stop && s[end] != '\t') ++end;
    } else {
      ++next;
      while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;  // the whole character
    }
    const std::string_view run(s.data() + i, end - i);
    if (underlined && font) {
      LOGFONT u = *font;
      u.lfUnderline = 1;
      canvas.SelectFont(u);
      canvas.TextOut({x, p.y}, run);
      x += canvas.TextExtent(run);
      // The plain font returns only after the run has been measured in the underlined one.
      canvas.SelectFont(*font);
    } else {
      canvas.TextOut({x, p.y}, run);
      x += canvas.TextExtent(run);
    }
    i = end;
  }
  return x;
}

}  // namespace

// Positions count bytes of the resolved text, not of the input, so each is taken before its
// character is appended: "R&&D &x" gives "R&D x" with 4 underlined.
PrefixedLine ResolvePrefixes(std::string_view line) {
  PrefixedLine out;
  out.text.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '&') {
      out.text += line[i];
    } else if (i + 1 < line.size()) {
      ++i;
      if (line[i] != '&') out.underlined.push_back(out.text.size());
      out.text += line[i];
    }  // a single "&" at the end of a line prefixes nothing and is not shown
  }
  return out;
}

// The lines are views into text, which must outlive them. "a\r\n\nb" gives "a", an empty line and
// "b"; an empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// An x already on a stop moves on to the following one: with origin 10 and width 20, both 10 and
// 25 go to 30. A width of 0 or less makes a tab take no room and avoids dividing by zero.
std::int32_t NextTabStop(std::int32_t x, std::int32_t origin, std::int32_t tabWidth) {
  if (tabWidth <= 0) return x;
  const std::int64_t offset = std::int64_t{x} - origin;
  std::int64_t stops = offset / tabWidth;
  // Division truncates towards zero, so left of the origin it would skip a stop: x 5 with origin
  // 10 and width 20 must give 10, not 30.
  if (offset < 0 && offset % tabWidth != 0) --stops;  // floor
  return static_cast<std::int32_t>(origin + (stops + 1) * tabWidth);
}

std::int32_t TabbedTextOut(PageCanvas& canvas, Point p, std::string_view text, std::int32_t tabWidth,
                           std::int32_t tabOrigin) {
  return WriteLine(canvas, PrefixedLine{std::string(text), {}}, p, tabWidth, tabOrigin, nullptr);
}

PageTextResult DrawPageText(PageCanvas& canvas, const std::vector<std::string_view>& lines, std::size_t firstLine,
                            const Rect& rect, const LOGFONT& font, int tabChars, const KeepDrawing& keepDrawing) {
  const Rect r = rect.Normalized();
  canvas.SelectFont(font);
  canvas.SetClip(r);
  const TextMetrics metrics = canvas.GetTextMetrics();
  // At least 1, so that y advances with every line and the page fills up.
  const std::int32_t lineHeight = std::max(metrics.height, 1);
  const std::int32_t tabWidth = tabChars * metrics.averageCharWidth;
  PageTextResult result;
  std::int64_t y = r.top;
  for (std::size_t i = firstLine; i < lines.size(); ++i) {
    // Tested before keepDrawing, so a full page ends without stopped being set. With a height of
    // 100 and lines of 30, three are drawn, as the fourth would end at 120.
    if (result.linesDrawn > 0 && y + lineHeight > r.bottom) break;
    if (keepDrawing && !keepDrawing()) {
      result.stopped = true;
      break;
    }
    WriteLine(canvas, ResolvePrefixes(lines[i]), {r.left, static_cast<std::int32_t>(y)}, tabWidth, r.left, &font);
    ++result.linesDrawn;
    y += lineHeight;
  }
  canvas.ClearClip();
  return result;
}

void DrawCenteredLine(PageCanvas& canvas, std::string_view text, const Rect& rect, const LOGFONT& font) {
  const Rect r = rect.Normalized();
  canvas.SelectFont(font);
  canvas.SetClip(r);
  const PrefixedLine line = ResolvePrefixes(text);
  const std::int32_t width = canvas.TextExtent(line.text);
  const std::int32_t height = canvas.GetTextMetrics().height;
  // A line wider than rect starts left of it and loses both ends to the clip: 400 in 300 starts 50
  // pixels outside.
  const Point p{r.left + (r.width() - width) / 2, r.top + (r.height() - height) / 2};
  WriteLine(canvas, line, p, 0, r.left, &font);
}

}  // namespace marvane
