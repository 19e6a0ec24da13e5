#include "help_window.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace marvane {

// The help document is built into the program, so it is always found.
static const char* const kHelpIndex = "qrc:/help/index.html";

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setWindowTitle("Marvane Help");
  setObjectName("MERKON.HLP");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  resize(640, 560);
}

void HelpWindow::ShowIndex() {
  browser_->setSource(QUrl(kHelpIndex));
  show();
  raise();
  activateWindow();
}

}  // namespace marvane
