#include "qt_canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "qt_colors.h"
#include "qt_text.h"

namespace marvane {

namespace {

bool IsRgb32(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

QtCanvas::QtCanvas(QImage& image, double textScale) : image_(image), font_(QGuiApplication::font()) {
  if (textScale != 1 && std::isfinite(textScale) && textScale > 0) {
    if (font_.pointSizeF() > 0)
      font_.setPointSizeF(font_.pointSizeF() * textScale);
    else
      font_.setPixelSize(std::max(1, static_cast<int>(std::lround(font_.pixelSize() * textScale))));
  }
  if (!IsRgb32(image_.format())) image_ = image_.convertToFormat(QImage::Format_RGB32);
  if (qGuiApp) {
    const QPalette palette = QGuiApplication::palette();
    SetSystemColor(SystemColor::ButtonFace, ToColorRef(palette.color(QPalette::Button)));
    SetSystemColor(SystemColor::Window, ToColorRef(palette.color(QPalette::Base)));
    SetSystemColor(SystemColor::WindowText, ToColorRef(palette.color(QPalette::Text)));
  }
}

RasterCanvas::PixelBuffer QtCanvas::Buffer() const {
  // bits() detaches the image from any copy made since the last call, so a copy taken
  // of the surface keeps what it showed.
  return PixelBuffer{reinterpret_cast<std::uint32_t*>(image_.bits()), image_.width(), image_.height(),
                     image_.bytesPerLine() / 4};
}

void QtCanvas::DrawText(std::string_view text, const Rect& rect, TextAlign align) {
  const Rect r = rect.Normalized();
  const Rect clip = EffectiveClip(Buffer());
  const Rect area{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
                  std::min(r.bottom, clip.bottom)};
  if (area.IsEmpty() || text.empty()) return;
  const QString s = QtText(text);
  QPainter painter(&image_);
  // A painter on an image with a device pixel ratio works in logical pixels; the
  // canvas's positions are the image's own pixels.
  const double ratio = image_.devicePixelRatio();
  if (ratio != 1) painter.scale(1 / ratio, 1 / ratio);
  painter.setFont(font_);
  painter.setClipRect(QRect(area.left, area.top, area.width(), area.height()));
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = metrics.horizontalAdvance(s);
  int x = r.left;
  if (align == TextAlign::Right) x = r.right - width;
  if (align == TextAlign::Center) x = r.left + (r.width() - width) / 2;
  // Opaque behind the text itself, as the labels rely on to wipe out longer old texts.
  painter.fillRect(QRect(x, r.top, width, metrics.height()), QColor::fromRgb(backgroundPixel()));
  painter.setPen(QColor::fromRgb(textPixel()));
  painter.drawText(QPoint(x, r.top + metrics.ascent()), s);
}

}  // namespace marvane
