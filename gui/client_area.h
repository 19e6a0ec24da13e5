#pragma once
// The client area of the main window: shows the graph surface and passes size and mouse
// events on to the window's logic.
//
// The surface is drawn in the screen's own pixels, so that a screen that shows the window
// enlarged (a device pixel ratio above 1) shows every line of the graph one pixel wide
// and sharp. The window's controls and everything Qt lays out stay in Qt's logical
// pixels; the size and mouse positions the graph gets are in the surface's pixels.

#include <QWidget>

namespace marvane {

class MeasureWindow;

class ClientArea : public QWidget {
  Q_OBJECT
 public:
  explicit ClientArea(MeasureWindow& window);

  // The surface's pixels to each logical pixel of this widget.
  double SurfaceScale() const { return devicePixelRatioF(); }
  // The size of the surface for the widget's size: every screen pixel it covers.
  QSize SurfaceSize() const;
  // The surface pixel under a position in the widget's logical pixels.
  static QPoint SurfacePixel(QPointF position, double scale);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Forward(QMouseEvent* event, int kind);
  MeasureWindow& window_;
};

}  // namespace marvane
