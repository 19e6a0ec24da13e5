#pragma once
// The small drawing surface every graph algorithm draws on. Its rules are those of the
// platform the program was first written for, so that pixels land where the numbers say:
// - a rectangle covers columns left .. right - 1 and rows top .. bottom - 1, its pen
//   drawn on that outline and the inside filled with the brush;
// - a line from A to B leaves out its end pixel B;
// - dotted and dashed pens fill their gaps with the background colour;
// - text is clipped to its rectangle and drawn on an opaque background.
// Rectangles given with their ends reversed (left > right or top > bottom) are taken
// with the ends swapped, for drawing as for clipping.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/gdi_types.h"

namespace marvane {

struct Point {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool IsEmpty() const { return left >= right || top >= bottom; }
  // The same rectangle with reversed ends swapped.
  Rect Normalized() const {
    return Rect{left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
                top < bottom ? bottom : top};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Pen {
  std::int16_t style = PS_SOLID;  // PenStyle
  COLORREF color = COLORREF::Rgb(0, 0, 0);
  static Pen Solid(COLORREF c) { return Pen{PS_SOLID, c}; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class TextAlign { Left, Right, Center };

// Colours the platform's user scheme decides.
enum class SystemColor { ButtonFace, Window, WindowText };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Pixel size of the surface.
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;

  virtual COLORREF GetSystemColor(SystemColor which) const = 0;

  virtual void SetPen(const Pen& pen) = 0;
  // The colour of the gaps of dotted and dashed pens and of opaque text backgrounds.
  virtual void SetBackgroundColor(COLORREF color) = 0;
  // The colour of text; black until set.
  virtual void SetTextColor(COLORREF color) = 0;
  // Inverting mode: every pixel drawn by lines and rectangles is inverted, whatever the
  // pen's colour and style (a null pen still draws nothing).
  virtual void SetInvert(bool on) = 0;
  // Clip all drawing to rect (intersected with the surface); an empty rect clips all.
  virtual void SetClip(const Rect& rect) = 0;
  virtual void ClearClip() = 0;

  // Sets the current position; a dotted or dashed pattern starts anew from here.
  virtual void MoveTo(Point p) = 0;
  // Draws from the current position to p, leaving out p; p becomes the current position.
  // Consecutive lines continue the pen's pattern.
  virtual void LineTo(Point p) = 0;
  // MoveTo the first point, then LineTo each of the others in turn; nothing for no
  // points. A canvas may draw it faster than those calls one by one, with the same pixels.
  virtual void Polyline(std::span<const Point> points) {
    if (points.empty()) return;
    MoveTo(points.front());
    for (const Point& p : points.subspan(1)) LineTo(p);
  }
  // Outline in the pen, inside filled with fill.
  virtual void Rectangle(const Rect& r, COLORREF fill) = 0;
  // Inverts every pixel of r (columns left .. right - 1, rows top .. bottom - 1).
  virtual void InvertRect(const Rect& r) = 0;
  // Text (UTF-8) in the text colour, clipped to r, on an opaque background of the
  // background colour behind the text itself (not the whole of r).
  virtual void DrawText(std::string_view text, const Rect& r, TextAlign align) = 0;
};

}  // namespace marvane
