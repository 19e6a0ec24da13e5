#pragma once
// "AUDIT_REASON": the change in words and one edit for its reason, OK and Cancel. The
// reason's rules (workspace/audit_hook.h: not empty, short) are the logic's; the dialog
// only shows the change and gives back what was typed.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marvane {

struct AuditReasonFields;

class AuditReasonDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AuditReasonDialog(QWidget* parent = nullptr);

  QLabel* changeLabel() const { return change_; }
  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QLabel* change_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows fields.change with fields.reason in the edit; OK gives back the typed reason.
bool RunAuditReasonDialog(QWidget* parent, AuditReasonFields& fields);

}  // namespace marvane
