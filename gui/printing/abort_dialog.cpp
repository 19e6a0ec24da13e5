/*
 * The overrides leave out QDialog's own accept and reject, so a command runs the callback and the
 * dialog's visibility does not change.
 */
#include "printing/abort_dialog.h"

#include <QCloseEvent>
#include <QPushButton>

#include "ui_PIABORT.h"

namespace marvane {

AbortDialog::AbortDialog(std::function<void()> onCommand, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::PIABORT>()),
      onCommand_(std::move(onCommand)) {
  ui_->setupUi(this);
  setFixedSize(size());
  setModal(false);
  connect(ui_->cancelButton, &QPushButton::clicked, this, [this] { onCommand_(); });
}

AbortDialog::~AbortDialog() = default;

void AbortDialog::FocusCancel() { ui_->cancelButton->setFocus(); }

void AbortDialog::reject() { onCommand_(); }
void AbortDialog::accept() { onCommand_(); }

void AbortDialog::closeEvent(QCloseEvent* event) {
  // An ignored event also makes close() fail, so the owner has to hide or destroy the dialog to
  // take it down.
  event->ignore();
  onCommand_();
}

}  // namespace marvane
