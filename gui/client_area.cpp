#include "client_area.h"

#include <QMouseEvent>
#include <QPainter>

#include "measure_window.h"

namespace marvane {

ClientArea::ClientArea(MeasureWindow& window) : QWidget(&window), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setObjectName("clientArea");
}

void ClientArea::paintEvent(QPaintEvent* event) {
  // The graph is drawn on the surface image; painting only shows it.
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), window_.surfaceImage(), event->rect());
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  window_.ClientResized(width(), height());
}

void ClientArea::Forward(QMouseEvent* event, int kind) {
  MouseEvent m;
  m.kind = static_cast<MouseEvent::Kind>(kind);
  const QPoint p = event->position().toPoint();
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
