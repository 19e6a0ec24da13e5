#include "help_window.h"

#include <QKeyEvent>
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
  browser_->installEventFilter(this);
}

void HelpWindow::ShowSection(const QString& anchor) {
  QUrl url(kHelpIndex);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  browser_->setSource(url);
  if (!anchor.isEmpty()) browser_->scrollToAnchor(anchor);
  show();
  raise();
  activateWindow();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // Esc closes the help window, as Esc closes a dialog; the browser has no use for it.
  // The main window's own Esc (a command there) is not asked while the help has the key.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      key->accept();
      if (event->type() == QEvent::KeyPress) close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace marvane
