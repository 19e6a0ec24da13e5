/*
 * A resource name selects a generated form, and the constructor ties each text of the record to a
 * control of that form by its id. On OK, accept writes the edits through the record's text
 * pointers, has the record check itself, and then either closes the dialog or puts the old texts
 * back. The record must outlive the dialog, which holds a reference to it.
 */
#include "parameter_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "control_id.h"
#include "qt_text.h"
#include "ui_DAMPING.h"
#include "ui_DESCRIPTION_0.h"
#include "ui_PARAMETERS.h"
#include "ui_PERIOD.h"
#include "ui_POTENTIAL_AXIS.h"
#include "ui_SHIFT.h"
#include "ui_TIME_AXIS.h"

namespace marvane {

namespace {

// Every text of the core is UTF-8.

using SetUpForm = void (*)(QDialog*);

// The form can go once setupUi has run, because the widgets belong to the dialog; they are found
// later by name or id.
template <typename Form>
void SetUp(QDialog* dialog) {
  Form form;
  form.setupUi(dialog);
}

SetUpForm FormOf(std::string_view resource) {
  static const std::map<std::string_view, SetUpForm> forms{
      {"PARAMETERS", SetUp<Ui::PARAMETERS>},
      {"SHIFT", SetUp<Ui::SHIFT>},
      {"TIME_AXIS", SetUp<Ui::TIME_AXIS>},
      {"POTENTIAL_AXIS", SetUp<Ui::POTENTIAL_AXIS>},
      {"DAMPING", SetUp<Ui::DAMPING>},
      {"PERIOD", SetUp<Ui::PERIOD>},
      {"DESCRIPTION_0", SetUp<Ui::DESCRIPTION_0>},
  };
  const auto it = forms.find(resource);
  return it == forms.end() ? nullptr : it->second;
}

}  // namespace

ParameterDialog::ParameterDialog(std::string_view resource, TextDialogFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields), texts_(fields.Texts()) {
  const SetUpForm form = FormOf(resource);
  // Leaving here keeps ok_ null, which is what hasTemplate() reports.
  if (!form) return;
  form(this);
  setFixedSize(size());
  for (const DialogText& t : texts_) {
    QLineEdit* edit = nullptr;
    // A maxLength above 0 marks a text the user can edit; 0 marks one that is only shown in a
    // label.
    if (t.maxLength > 0) {
      edit = ControlById<QLineEdit>(*this, t.id);
      if (edit) {
        edit->setMaxLength(static_cast<int>(t.maxLength));
        edit->setText(QtText(*t.text));
      }
    } else if (auto* label = ControlById<QLabel>(*this, t.id)) {
      label->setText(QtText(*t.text));
    }
    // Pushed for labels too, as null, so that edits_[i] and texts_[i] stay a pair for accept.
    edits_.push_back(edit);
  }
  ok_ = findChild<QPushButton*>("ok");
  cancel_ = findChild<QPushButton*>("cancel");
  connect(ok_, &QPushButton::clicked, this, &ParameterDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void ParameterDialog::accept() {
  // The record takes the texts for the check; a refusal gives it back what it held.
  std::vector<std::string> held;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    held.push_back(*texts_[i].text);
    if (edits_[i]) *texts_[i].text = CoreText(edits_[i]->text().left(static_cast<qsizetype>(texts_[i].maxLength)));
  }
  // Check takes no texts, so the record must already hold the typed ones when it is called.
  if (const std::optional<DialogRefusal> refusal = fields_.Check()) {
    for (std::size_t i = 0; i < texts_.size(); ++i) *texts_[i].text = held[i];
    QMessageBox::warning(this, QtText(refusal->caption), QtText(refusal->text));
    return;  // stays open with the texts as typed
  }
  QDialog::accept();
}

bool RunParameterDialog(QWidget* parent, std::string_view resource, TextDialogFields& fields) {
  ParameterDialog dialog(resource, fields, parent);
  // Without a template the dialog is never shown and the answer is the same as for Cancel.
  return dialog.hasTemplate() && dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
