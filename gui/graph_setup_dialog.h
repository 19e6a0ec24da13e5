#pragma once
// "Graph setup": grid style, axis partition and the three colours of the graph, with a
// sample that follows every change. Works on a copy; OK with a valid partition hands
// the copy back, Cancel leaves the caller's style as it was.

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "config/settings.h"

namespace Ui {
class GRAPH_SETUP;
}
class QTimer;

namespace marvane {

// The controls carry the object names of the "GRAPH_SETUP" template: the mark radio buttons
// (controls 103 to 106), "partitionEdit", the three colour buttons, "ok" and "cancel",
// the widget "sample" that shows the style sample, and the one-shot "previewTimer".
class GraphSetupDialog : public QDialog {
  Q_OBJECT

 public:
  GraphSetupDialog(GraphStyle& style, QWidget* parent = nullptr);
  ~GraphSetupDialog() override;

  const GraphStyle& copy() const { return copy_; }
  // The sample as last drawn, in the screen's pixels of the sample widget.
  const QImage& sampleImage() const { return sample_; }

  // Replaces the colour chooser, for tests: gets the initial colour and the 16 custom
  // colours (which it may change), returns the chosen colour or nothing for Cancel.
  using ColorHook = std::function<std::optional<COLORREF>(COLORREF initial, std::array<COLORREF, 16>& custom)>;
  void setColorHook(ColorHook hook) { colorHook_ = std::move(hook); }
  using BoxHook = std::function<void(const QString& text, const QString& caption)>;
  void setBoxHook(BoxHook hook) { boxHook_ = std::move(hook); }

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseColor(COLORREF& field);
  void SelectMarkStyle(int buttonId);
  void DrawPreview();

  GraphStyle& target_;
  GraphStyle copy_;
  std::unique_ptr<Ui::GRAPH_SETUP> ui_;
  QTimer* previewTimer_;
  // The sample in the screen's pixels of its own widget; it is drawn where the dialog's
  // logical pixels (136, 38) to (234, 128) are.
  QImage sample_;
  ColorHook colorHook_;
  BoxHook boxHook_;
};

}  // namespace marvane
