#pragma once
// "Graph setup": grid style, axis partition and the three colours of the graph, with a
// sample that follows every change. Works on a copy; OK with a valid partition hands
// the copy back, Cancel leaves the caller's style as it was.

#include <QDialog>
#include <QImage>
#include <functional>

#include "config/settings.h"

namespace Ui {
class GRAPH_SETUP;
}
class QTimer;

namespace marvane {

class GraphSetupDialog : public QDialog {
  Q_OBJECT

 public:
  GraphSetupDialog(GraphStyle& style, QWidget* parent = nullptr);
  ~GraphSetupDialog() override;

  const GraphStyle& copy() const { return copy_; }
  const QImage& preview() const { return surface_; }
  Ui::GRAPH_SETUP& ui() { return *ui_; }
  QTimer* previewTimer() const { return previewTimer_; }

  // Replaces the colour chooser, for tests: gets the initial colour and the 16 custom
  // colours (which it may change), returns the chosen colour or nothing for Cancel.
  using ColorHook = std::function<std::optional<COLORREF>(COLORREF initial, std::array<COLORREF, 16>& custom)>;
  void setColorHook(ColorHook hook) { colorHook_ = std::move(hook); }
  using BoxHook = std::function<void(const QString& text, const QString& caption)>;
  void setBoxHook(BoxHook hook) { boxHook_ = std::move(hook); }

  void accept() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ChooseColor(COLORREF& field);
  void SelectMarkStyle(int buttonId);
  void DrawPreview();

  GraphStyle& target_;
  GraphStyle copy_;
  std::unique_ptr<Ui::GRAPH_SETUP> ui_;
  QTimer* previewTimer_;
  QImage surface_;
  ColorHook colorHook_;
  BoxHook boxHook_;
};

}  // namespace marvane
