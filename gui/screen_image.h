#pragma once
// Drawings in the screen's own pixels. On a screen that shows the windows enlarged (a
// device pixel ratio above 1) a widget covers more screen pixels than logical ones; an
// image of the logical size would be enlarged by Qt and blurred. These images have a
// pixel for every screen pixel, their ratio set, so that Qt shows them pixel for pixel:
// a line one pixel wide in the image is one screen pixel wide and sharp.

#include <QImage>
#include <QSize>
#include <memory>

#include "draw/scaled_canvas.h"
#include "qt_canvas.h"

class QPainter;
class QRect;
class QWidget;

namespace marvane {

// The screen pixels that a logical size covers at ratio: every one it touches.
QSize DeviceSize(QSize logical, double ratio);

// A 32-bit RGB image of logical size (at least 1 x 1) in the screen pixels of widget,
// with widget's device pixel ratio, filled with fill.
QImage ScreenImage(const QWidget& widget, QSize logical, const QColor& fill);

// Shows the part of image under the logical rectangle r of the painter's widget: the
// image's pixels from r times the image's ratio, one to each screen pixel.
void PaintScreenImage(QPainter& painter, const QRect& r, const QImage& image);

// The canvas of a drawing laid out in logical pixels, on an image made by ScreenImage:
// positions go to the screen pixels under them, lines stay one screen pixel wide, and
// text is drawn at the ratio times the font's size.
class LogicalPixelCanvas {
 public:
  explicit LogicalPixelCanvas(QImage& image);
  Canvas& canvas() { return scaled_; }

 private:
  QtCanvas surface_;
  ScaledCanvas scaled_;
};

}  // namespace marvane
