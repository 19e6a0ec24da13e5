#pragma once
// The program's help document, shown at its index or at one section in a window of its
// own; Esc closes it.

#include <QWidget>

class QTextBrowser;

namespace marvane {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowIndex() { ShowSection({}); }
  // At the anchor of that name (the index for an empty one).
  void ShowSection(const QString& anchor);
  QTextBrowser* browser() const { return browser_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextBrowser* browser_;
};

}  // namespace marvane
