#include "screen_image.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace marvane {

QSize DeviceSize(QSize logical, double ratio) {
  return QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
               static_cast<int>(std::ceil(logical.height() * ratio)));
}

QImage ScreenImage(const QWidget& widget, QSize logical, const QColor& fill) {
  const double ratio = widget.devicePixelRatioF();
  const QSize size = DeviceSize(logical, ratio).expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(fill);
  return image;
}

void PaintScreenImage(QPainter& painter, const QRect& r, const QImage& image) {
  const double ratio = image.devicePixelRatio();
  const QRectF target(r);
  const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio);
  painter.drawImage(target, image, source);
}

LogicalPixelCanvas::LogicalPixelCanvas(QImage& image)
    : surface_(image, image.devicePixelRatio()), scaled_(surface_, image.devicePixelRatio()) {}

}  // namespace marvane
