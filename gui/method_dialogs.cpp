/*
 * Both prompts run one path: Run builds a MethodTextDialog of the wanted kind, fills the edit,
 * executes the dialog modally and returns the typed text, or nothing unless it was accepted. The
 * text is not checked here.
 */
#include "method_dialogs.h"

#include "qt_text.h"
#include "ui_METHOD_DELETE.h"
#include "ui_METHOD_INSERT.h"

namespace marvane {

namespace {

// The form object is only a local: setupUi makes the widgets children of dialog, so the three
// pointers handed out outlive it. Edit names the form's member for the edit, whose name differs
// between the two forms.
template <typename Form, auto Edit>
void SetUp(MethodTextDialog* dialog, QLineEdit*& edit, QPushButton*& ok, QPushButton*& cancel) {
  Form form;
  form.setupUi(dialog);
  edit = form.*Edit;
  ok = form.ok;
  cancel = form.cancel;
}

std::optional<std::string> Run(MethodTextDialog::Kind kind, QWidget* parent, const std::string& initial) {
  MethodTextDialog dialog(kind, parent);
  dialog.edit()->setText(QtText(initial));
  dialog.edit()->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.text();
}

}  // namespace

MethodTextDialog::MethodTextDialog(Kind kind, QWidget* parent) : QDialog(parent) {
  if (kind == Kind::Insert)
    SetUp<Ui::METHOD_INSERT, &Ui::METHOD_INSERT::methodNameEdit>(this, edit_, ok_, cancel_);
  else
    SetUp<Ui::METHOD_DELETE, &Ui::METHOD_DELETE::methodNumberEdit>(this, edit_, ok_, cancel_);
  setFixedSize(size());
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The cut counts QString's UTF-16 units before the conversion, so it is not a limit in bytes.
std::string MethodTextDialog::text() const { return CoreText(edit_->text().left(20)); }

std::optional<std::string> RunInsertMethodDialog(QWidget* parent, const std::string& initial) {
  return Run(MethodTextDialog::Kind::Insert, parent, initial);
}
std::optional<std::string> RunDeleteMethodDialog(QWidget* parent, const std::string& initial) {
  return Run(MethodTextDialog::Kind::Delete, parent, initial);
}

}  // namespace marvane
