#include "draw/raster_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace marvane {

namespace {

__extension__ using Wide = __int128;  // exact products of two 33-bit differences

constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;
constexpr std::int32_t kCellWidth = 8;
constexpr std::int32_t kCellHeight = 16;

// Lengths of the on and off runs of a pen pattern; on = 0 for a solid pen.
struct Pattern {
  std::int64_t on = 0, off = 0;
};
Pattern PatternOf(std::int16_t style) {
  switch (style) {
    case PS_DOT:
      return {1, 2};
    case PS_DASH:
      return {6, 3};
    default:
      return {};
  }
}

// Areas that do not meet come out with reversed ends, which IsEmpty() reports as empty.
// Normalizing such a result would turn it into a real area, so only the inputs are normalized.
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

std::int64_t Sign(std::int64_t v) { return (v > 0) - (v < 0); }

// The order of SystemColor must match the order of the colours in the constructor: button face,
// window, window text.
std::size_t SystemIndex(SystemColor which) { return static_cast<std::size_t>(which); }

}  // namespace

COLORREF ColorOfPixel(std::uint32_t pixel) {
  return COLORREF::Rgb(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                       static_cast<std::uint8_t>(pixel));
}

RasterCanvas::RasterCanvas()
    : systemColors_{COLORREF::Rgb(192, 192, 192), COLORREF::Rgb(255, 255, 255), COLORREF::Rgb(0, 0, 0)} {}

RasterCanvas::RasterCanvas(std::int32_t width, std::int32_t height, COLORREF fill) : RasterCanvas() {
  ownWidth_ = std::max(width, 0);
  ownHeight_ = std::max(height, 0);
  own_.assign(static_cast<std::size_t>(ownWidth_) * static_cast<std::size_t>(ownHeight_), PixelOf(fill));
}

RasterCanvas::PixelBuffer RasterCanvas::Buffer() const { return {own_.data(), ownWidth_, ownHeight_, ownWidth_}; }

std::int32_t RasterCanvas::Width() const { return Buffer().width; }
std::int32_t RasterCanvas::Height() const { return Buffer().height; }

COLORREF RasterCanvas::PixelAt(std::int32_t x, std::int32_t y) const {
  const PixelBuffer b = Buffer();
  if (x < 0 || y < 0 || x >= b.width || y >= b.height) {
    COLORREF none;
    none.value.set(0xFFFFFFFFu);
    return none;
  }
  return ColorOfPixel(b.pixels[y * b.stride + x]);
}

void RasterCanvas::Fill(COLORREF color) {
  const PixelBuffer b = Buffer();
  FillArea(b, Rect{0, 0, b.width, b.height}, PixelOf(color));
}

void RasterCanvas::SetSystemColor(SystemColor which, COLORREF color) { systemColors_[SystemIndex(which)] = color; }
COLORREF RasterCanvas::GetSystemColor(SystemColor which) const { return systemColors_[SystemIndex(which)]; }

void RasterCanvas::SetPen(const Pen& pen) {
  pen_ = pen;
  penPixel_ = PixelOf(pen.color);
}
void RasterCanvas::SetBackgroundColor(COLORREF color) { backgroundPixel_ = PixelOf(color); }
void RasterCanvas::SetTextColor(COLORREF color) { textPixel_ = PixelOf(color); }

void RasterCanvas::SetClip(const Rect& rect) {
  // Not cut to the surface here, since Buffer() may report another size at the next operation;
  // EffectiveClip does that each time.
  clip_ = rect.Normalized();
  clipped_ = true;
}

Rect RasterCanvas::EffectiveClip(const PixelBuffer& buffer) const {
  const Rect surface{0, 0, buffer.width, buffer.height};
  return clipped_ ? Intersect(surface, clip_) : surface;
}

void RasterCanvas::MoveTo(Point p) {
  position_ = p;
  patternStep_ = 0;
}

void RasterCanvas::LineTo(Point p) {
  const Point from = position_;
  // Set before the null pen is checked, so an undrawn line still moves the position; its steps do
  // not advance the pattern.
  position_ = p;
  if (pen_.style == PS_NULL) return;
  const PixelBuffer b = Buffer();
  StrokeLine(b, EffectiveClip(b), from, p);
}

void RasterCanvas::Polyline(std::span<const Point> points) {
  if (points.empty()) return;
  MoveTo(points.front());
  if (pen_.style == PS_NULL) {
    position_ = points.back();
    return;
  }
  const PixelBuffer b = Buffer();
  const Rect clip = EffectiveClip(b);
  for (const Point& p : points.subspan(1)) {
    StrokeLine(b, clip, position_, p);
    position_ = p;
  }
}

void RasterCanvas::StrokeLine(const PixelBuffer& b, const Rect& clip, Point from, Point to) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const std::int64_t adx = std::abs(dx), ady = std::abs(dy);
  const std::int64_t n = std::max(adx, ady);  // pixels drawn: steps 0 .. n - 1
  if (n == 0) return;
  const std::int64_t firstStep = patternStep_;
  // The full length counts even when the clip hides the line, so the dashes of later lines do not
  // depend on the clip.
  patternStep_ += n;
  if (clip.IsEmpty()) return;

  const bool xMajor = adx >= ady;
  const std::int64_t majorStart = xMajor ? from.x : from.y;
  const std::int64_t minorStart = xMajor ? from.y : from.x;
  const std::int64_t majorSign = Sign(xMajor ? dx : dy);
  const std::int64_t minorSign = Sign(xMajor ? dy : dx);
  const std::int64_t minorDelta = xMajor ? ady : adx;
  const std::int64_t majorLow = xMajor ? clip.left : clip.top;  // clip along the major axis: [low, high)
  const std::int64_t majorHigh = xMajor ? clip.right : clip.bottom;
  const std::int64_t minorLow = xMajor ? clip.top : clip.left;
  const std::int64_t minorHigh = xMajor ? clip.bottom : clip.right;

  // The steps whose major coordinate lies inside the clip.
  std::int64_t first = majorSign > 0 ? majorLow - majorStart : majorStart - (majorHigh - 1);
  // Running backwards, the ends of the clip swap roles: from 10 downwards with a clip of [3, 8),
  // first is 10 - 7 = 3 and last is 10 - 3 = 7.
  std::int64_t last = majorSign > 0 ? majorHigh - 1 - majorStart : majorStart - majorLow;  // inclusive
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, n - 1);
  if (first > last) return;

  // Minor displacement of step i: floor((2 i d + n) / 2n), carried along as quotient and
  // remainder so that every step costs one addition.
  const std::int64_t twoN = 2 * n;
  // Starting the remainder at n, half of 2n, gives the rounding to nearest. From (0, 0) to (4, 2)
  // it begins at 4 of 8 and each step adds 4, so the rows are 0, 1, 1, 2.
  std::int64_t offset = 0, remainder = n;
  if (first > 0) {
    // Jumps straight to the first step inside the clip, so the loop never runs through the hidden
    // start of a long line. The product can pass 64 bits when coordinates are far apart.
    const Wide start = Wide{2} * first * minorDelta + n;
    offset = static_cast<std::int64_t>(start / twoN);
    remainder = static_cast<std::int64_t>(start % twoN);
  }

  const Pattern pattern = PatternOf(pen_.style);
  const std::int64_t period = pattern.on + pattern.off;
  // Steps cut off by the clip count as drawn: a dash pattern has a period of 9, so step 16 has
  // phase 7 and falls in the gap.
  std::int64_t phase = period > 0 ? (firstStep + first) % period : 0;

  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t minor = minorStart + minorSign * offset;
    // The major coordinate is in range already; this test keeps the minor one inside the clip, and
    // with it the pixel index inside the buffer.
    if (minor >= minorLow && minor < minorHigh) {
      const std::int64_t major = majorStart + majorSign * i;
      const std::int64_t x = xMajor ? major : minor;
      const std::int64_t y = xMajor ? minor : major;
      std::uint32_t& px = b.pixels[y * b.stride + x];
      if (invert_)
        px ^= kRgbBits;
      else
        px = phase < pattern.on || period == 0 ? penPixel_ : backgroundPixel_;
    }
    remainder += 2 * minorDelta;
    // One subtraction is enough, since minorDelta is at most n and a step adds at most 2n.
    if (remainder >= twoN) {
      remainder -= twoN;
      ++offset;
    }
    if (period > 0 && ++phase == period) phase = 0;
  }
}

void RasterCanvas::FillArea(const PixelBuffer& b, const Rect& area, std::uint32_t pixel) {
  if (area.IsEmpty()) return;
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    std::fill_n(b.pixels + y * b.stride + area.left, area.right - area.left, pixel);
}

void RasterCanvas::InvertArea(const PixelBuffer& b, const Rect& area) {
  if (area.IsEmpty()) return;
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    std::uint32_t* row = b.pixels + y * b.stride;
    for (std::int32_t x = area.left; x < area.right; ++x) row[x] ^= kRgbBits;
  }
}

void RasterCanvas::Rectangle(const Rect& rect, COLORREF fill) {
  const Rect r = rect.Normalized();
  if (r.IsEmpty()) return;
  const PixelBuffer b = Buffer();
  const Rect clip = EffectiveClip(b);
  const bool outline = pen_.style != PS_NULL;
  // For a rectangle one or two pixels wide or high this is empty or reversed, and nothing is
  // filled.
  const Rect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (invert_) {
    // Inverted in one go, because separate outline strips would overlap at the corners and the
    // second flip would undo the first.
    InvertArea(b, Intersect(clip, outline ? r : inside));
    return;
  }
  if (outline) {
    FillArea(b, Intersect(clip, Rect{r.left, r.top, r.right, r.top + 1}), penPixel_);
    FillArea(b, Intersect(clip, Rect{r.left, r.bottom - 1, r.right, r.bottom}), penPixel_);
    FillArea(b, Intersect(clip, Rect{r.left, r.top, r.left + 1, r.bottom}), penPixel_);
    FillArea(b, Intersect(clip, Rect{r.right - 1, r.top, r.right, r.bottom}), penPixel_);
  }
  FillArea(b, Intersect(clip, inside), PixelOf(fill));
}

void RasterCanvas::InvertRect(const Rect& r) {
  const PixelBuffer b = Buffer();
  InvertArea(b, Intersect(EffectiveClip(b), r.Normalized()));
}

void RasterCanvas::DrawText(std::string_view text, const Rect& rect, TextAlign align) {
  const PixelBuffer b = Buffer();
  const Rect r = rect.Normalized();
  const Rect area = Intersect(EffectiveClip(b), r);
  if (area.IsEmpty() || text.empty()) return;
  // One cell per character of the UTF-8 text; a space leaves its cell without a glyph.
  std::vector<bool> blank;
  blank.reserve(text.size());
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a character and get no cell, so a two-byte letter takes
    // one cell.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) blank.push_back(c == ' ');
  }
  const auto cells = static_cast<std::int64_t>(blank.size());
  const std::int64_t extent = std::int64_t{kCellWidth} * cells;
  std::int64_t x0 = r.left;
  // Text wider than r starts left of it and loses its beginning: three cells, 24 pixels, with a
  // right end of 20 start at -4.
  if (align == TextAlign::Right) x0 = r.right - extent;
  if (align == TextAlign::Center) x0 = r.left + (r.width() - extent) / 2;
  // Only cells that can reach the clipped area are looked at.
  const std::int64_t firstCell = std::max<std::int64_t>(0, (area.left - x0) / kCellWidth);
  // The added 1 takes in a cell cut by the right edge; when the edge falls between two cells,
  // Intersect leaves nothing of the extra one.
  const std::int64_t endCell = std::min<std::int64_t>(cells, (area.right - x0) / kCellWidth + 1);
  for (std::int64_t k = firstCell; k < endCell; ++k) {
    const std::int32_t cx = static_cast<std::int32_t>(x0 + k * kCellWidth);
    FillArea(b, Intersect(area, Rect{cx, r.top, cx + kCellWidth, r.top + kCellHeight}), backgroundPixel_);
    if (!blank[static_cast<std::size_t>(k)])
      FillArea(b, Intersect(area, Rect{cx + 1, r.top + 3, cx + 6, r.top + 13}), textPixel_);
  }
}

}  // namespace marvane
