#pragma once
// The program's help document, shown at its index in a window of its own.

#include <QWidget>

class QTextBrowser;

namespace marvane {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowIndex();
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace marvane
