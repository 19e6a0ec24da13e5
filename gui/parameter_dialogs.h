#pragma once
// The measurement dialogs: "PARAMETERS", "SHIFT", "TIME_AXIS", "POTENTIAL_AXIS",
// "DAMPING", "PERIOD" and "DESCRIPTION_0". Each is its template over the core's record
// of texts (measure/parameter_dialogs.h): control 1xx of the record is the edit "e1xx"
// or the static text "s1xx" of the template. OK types the edits into the record and asks
// the record's check; a refused OK shows the message box and keeps the dialog open with
// the texts as typed. Cancel leaves the record as it was.

#include <QDialog>
#include <string_view>
#include <vector>

#include "measure/parameter_dialog_logic.h"

class QLineEdit;
class QPushButton;

namespace marvane {

class ParameterDialog : public QDialog {
  Q_OBJECT

 public:
  ParameterDialog(std::string_view resource, TextDialogFields& fields, QWidget* parent = nullptr);

  // False for a resource without a template.
  bool hasTemplate() const { return ok_ != nullptr; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  void accept() override;

 private:
  TextDialogFields& fields_;
  std::vector<DialogText> texts_;
  std::vector<QLineEdit*> edits_;  // beside texts_; null for a static text
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog of resource modally on fields; true when it closed with OK.
bool RunParameterDialog(QWidget* parent, std::string_view resource, TextDialogFields& fields);

}  // namespace marvane
