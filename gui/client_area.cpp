#include "client_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "measure_window.h"
#include "screen_image.h"

namespace marvane {

ClientArea::ClientArea(MeasureWindow& window) : QWidget(&window), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setObjectName("clientArea");
}

QSize ClientArea::SurfaceSize() const { return DeviceSize(size(), SurfaceScale()); }

QPoint ClientArea::SurfacePixel(QPointF position, double scale) {
  return QPoint(static_cast<int>(std::floor(position.x() * scale)), static_cast<int>(std::floor(position.y() * scale)));
}

void ClientArea::paintEvent(QPaintEvent* event) {
  // A window moved to a screen of another pixel ratio gets a surface of that screen.
  if (window_.surfaceImage().size() != SurfaceSize()) window_.ClientResized();
  // The graph is drawn on the surface image; painting only shows it, one surface pixel
  // to each screen pixel.
  QPainter painter(this);
  PaintScreenImage(painter, event->rect(), window_.surfaceImage());
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  window_.ClientResized();
}

void ClientArea::Forward(QMouseEvent* event, int kind) {
  MouseEvent m;
  m.kind = static_cast<MouseEvent::Kind>(kind);
  const QPoint p = SurfacePixel(event->position(), SurfaceScale());
  m.pos = Point{p.x(), p.y()};
  m.leftButton = event->buttons() & Qt::LeftButton;
  m.rightButton = event->buttons() & Qt::RightButton;
  m.shift = event->modifiers() & Qt::ShiftModifier;
  m.ctrl = event->modifiers() & Qt::ControlModifier;
  window_.controller().OnMouse(m);
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Forward(event, MouseEvent::LeftDown);
  if (event->button() == Qt::RightButton) Forward(event, MouseEvent::RightDown);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Forward(event, MouseEvent::LeftUp);
  if (event->button() == Qt::RightButton) Forward(event, MouseEvent::RightUp);
}

void ClientArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Forward(event, MouseEvent::LeftDoubleClick);
}

void ClientArea::mouseMoveEvent(QMouseEvent* event) { Forward(event, MouseEvent::Move); }

}  // namespace marvane
