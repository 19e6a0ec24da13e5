#include "audit_reason_dialog.h"

#include "qt_text.h"
#include "ui_AUDIT_REASON.h"
#include "workspace/audit_hook.h"

namespace marvane {

AuditReasonDialog::AuditReasonDialog(QWidget* parent) : QDialog(parent) {
  Ui::AUDIT_REASON form;
  form.setupUi(this);
  change_ = form.changeLabel;
  edit_ = form.reasonEdit;
  ok_ = form.ok;
  cancel_ = form.cancel;
  setFixedSize(size());
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool RunAuditReasonDialog(QWidget* parent, AuditReasonFields& fields) {
  AuditReasonDialog dialog(parent);
  dialog.changeLabel()->setText(QtText(fields.change));
  dialog.edit()->setText(QtText(fields.reason));
  dialog.edit()->selectAll();
  if (dialog.exec() != QDialog::Accepted) return false;
  fields.reason = CoreText(dialog.edit()->text());
  return true;
}

}  // namespace marvane
