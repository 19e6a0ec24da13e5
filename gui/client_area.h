#pragma once
// The client area of the main window: shows the graph surface and passes size and mouse
// events on to the window's logic.

#include <QWidget>

namespace marvane {

class MeasureWindow;

class ClientArea : public QWidget {
  Q_OBJECT
 public:
  explicit ClientArea(MeasureWindow& window);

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
