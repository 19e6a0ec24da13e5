#pragma once
// A Canvas on a buffer of 32-bit pixels, rasterised pixel by pixel by the rules of
// canvas.h. The core tests read its pixels; the Qt canvas runs the same code straight on
// the scanlines of the window's image, so the program shows what the tests check.
//
// Pixels are 0xFFRRGGBB words, the layout of a 32-bit RGB image.
//
// The rules in detail:
// - Lines: Bresenham's line from the current position to the end point, the end pixel
//   left out. The pixel of step i along the longer axis (0 .. n - 1) is displaced on the
//   shorter axis by i * d / n rounded to nearest, halves away from the start. Horizontal
//   and vertical lines thus cover exactly the pixels from the start up to, not including,
//   the end.
// - Pen styles: PS_DOT is 1 pixel on, 2 off; PS_DASH is 6 on, 3 off. The pattern starts
//   at every MoveTo and runs on over consecutive LineTo calls; off pixels take the
//   background colour. PS_NULL draws nothing. Any other style draws solid.
// - Rectangle: outline one pixel wide, solid in the pen colour (left out with a null
//   pen), on columns left and right - 1 and rows top and bottom - 1; the inside
//   (left + 1 .. right - 2, top + 1 .. bottom - 2) filled.
// - Inverting mode flips the red, green and blue bits of every pixel a line or a
//   rectangle covers, outline and inside alike.
// - Text: placeholder glyphs in fixed cells of 8 x 16 pixels from the top of the
//   rectangle, one per character of the UTF-8 text; the background of the cells is
//   filled, every character but a space shows as a block of 5 x 10 pixels in the text
//   colour. The Qt canvas draws real glyphs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/canvas.h"

namespace marvane {

// 0xFFRRGGBB and back.
inline std::uint32_t PixelOf(COLORREF c) {
  const std::uint32_t v = c.value.get();
  return 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}
COLORREF ColorOfPixel(std::uint32_t pixel);

class RasterCanvas : public Canvas {
 public:
  // A canvas with a buffer of its own, filled with fill.
  RasterCanvas(std::int32_t width, std::int32_t height, COLORREF fill = COLORREF::Rgb(255, 255, 255));

  // The colour of pixel (x, y); a value no colour has (0xFFFFFFFF) outside the surface.
  COLORREF PixelAt(std::int32_t x, std::int32_t y) const;
  // Fills the whole surface, ignoring the clip.
  void Fill(COLORREF color);
  // The system colours start as the classic scheme: button face light grey, window
  // white, window text black.
  void SetSystemColor(SystemColor which, COLORREF color);
  Point CurrentPosition() const { return position_; }

  std::int32_t Width() const override;
  std::int32_t Height() const override;
  COLORREF GetSystemColor(SystemColor which) const override;
  void SetPen(const Pen& pen) override;
  void SetBackgroundColor(COLORREF color) override;
  void SetTextColor(COLORREF color) override;
  void SetInvert(bool on) override { invert_ = on; }
  void SetClip(const Rect& rect) override;
  void ClearClip() override { clipped_ = false; }
  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  // The lines with the surface and the clip taken once for all of them.
  void Polyline(std::span<const Point> points) override;
  void Rectangle(const Rect& r, COLORREF fill) override;
  void InvertRect(const Rect& r) override;
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override;

 protected:
  struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::ptrdiff_t stride = 0;  // in pixels
  };

  // For canvases on memory that they do not own; Buffer() supplies it.
  RasterCanvas();
  // The memory to draw on. Asked for anew by every operation, so that a canvas on an
  // image that may move (copy on write) always draws on its current pixels.
  virtual PixelBuffer Buffer() const;

  // The clip in force, intersected with the surface of buffer.
  Rect EffectiveClip(const PixelBuffer& buffer) const;
  std::uint32_t backgroundPixel() const { return backgroundPixel_; }
  std::uint32_t textPixel() const { return textPixel_; }

 private:
  void StrokeLine(const PixelBuffer& b, const Rect& clip, Point from, Point to);
  static void FillArea(const PixelBuffer& b, const Rect& area, std::uint32_t pixel);
  static void InvertArea(const PixelBuffer& b, const Rect& area);

  mutable std::vector<std::uint32_t> own_;
  std::int32_t ownWidth_ = 0, ownHeight_ = 0;

  Pen pen_;
  std::uint32_t penPixel_ = 0xFF000000u;
  std::uint32_t backgroundPixel_ = 0xFFFFFFFFu;
  std::uint32_t textPixel_ = 0xFF000000u;
  bool invert_ = false;
  bool clipped_ = false;
  Rect clip_;
  Point position_;
  std::int64_t patternStep_ = 0;  // steps of the pen pattern drawn since the last MoveTo
  COLORREF systemColors_[3];
};

}  // namespace marvane
