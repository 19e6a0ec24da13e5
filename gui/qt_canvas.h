#pragma once
// The Canvas of a window surface: a QImage that the graph is drawn on and that the
// window copies to the screen. Lines, rectangles and inversion are rasterised straight
// into the image's scanlines by the core's RasterCanvas, so the pixels are those the core
// tests check; only text goes through QPainter, in the application's default font.

#include <QFont>
#include <QImage>

#include "draw/raster_canvas.h"

namespace marvane {

class QtCanvas : public RasterCanvas {
 public:
  // Draws on image, which must outlive the canvas. An image that is not 32-bit RGB is
  // converted to QImage::Format_RGB32 first. The system colours come from the
  // application's palette: button face from the button colour, window from the base
  // colour, window text from the text colour. Text is drawn textScale times the size of
  // the application's font: the image's pixels to each pixel the font is meant for.
  // Positions are the image's own pixels, whatever its device pixel ratio.
  explicit QtCanvas(QImage& image, double textScale = 1);

  void DrawText(std::string_view text, const Rect& r, TextAlign align) override;

 protected:
  PixelBuffer Buffer() const override;

 private:
  QImage& image_;
  QFont font_;
};

}  // namespace marvane
