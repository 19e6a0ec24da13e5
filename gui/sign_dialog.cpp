#include "sign_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "qt_text.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "ui_SIGN.h"

namespace marvane {

namespace {

// The typed passphrase into secret, and every copy made of it on the way wiped.
void TakePassphrase(QLineEdit& edit, SecretText& secret) {
  secret.Clear();
  QString typed = edit.text();
  QByteArray bytes = typed.toUtf8();
  for (const char c : bytes)
    if (!secret.Append(c)) {
      secret.Clear();  // longer than a passphrase is taken: none rather than a cut one
      break;
    }
  bytes.fill('\0');
  typed.fill(QChar(u'\0'));
  edit.clear();
}

}  // namespace

SignDialog::SignDialog(QWidget* parent) : QDialog(parent) {
  Ui::SIGN form;
  form.setupUi(this);
  document_ = form.documentLabel;
  signatures_ = form.signaturesText;
  meaning_ = form.meaningCombo;
  reason_ = form.reasonEdit;
  keyFile_ = form.keyFileEdit;
  passphrase_ = form.passphraseEdit;
  browse_ = form.browse;
  ok_ = form.ok;
  cancel_ = form.cancel;
  for (const SignatureMeaning meaning : kSignatureMeanings) meaning_->addItem(QtText(MeaningText(meaning)));
  setFixedSize(size());
  connect(browse_, &QPushButton::clicked, this, &SignDialog::Browse);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void SignDialog::Browse() {
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Key file"), QFileInfo(keyFile_->text()).absolutePath(),
                                                      tr("PKCS#12 key files (*.p12 *.pfx);;All files (*)"));
  if (!chosen.isEmpty()) keyFile_->setText(chosen);
}

bool RunSignDialog(QWidget* parent, SignFields& fields) {
  SignDialog dialog(parent);
  dialog.documentLabel()->setText(QtText(fields.document));
  QString lines;
  for (const std::string& line : fields.signatures) lines += (lines.isEmpty() ? "" : "\n") + QtText(line);
  dialog.signaturesText()->setPlainText(lines);
  dialog.meaningCombo()->setCurrentIndex(static_cast<int>(fields.meaning));
  dialog.reasonEdit()->setText(QtText(fields.reason));
  dialog.keyFileEdit()->setText(QtText(fields.keyFile));
  // Where a key file is known, the passphrase is what is typed first.
  if (!fields.keyFile.empty()) dialog.passphraseEdit()->setFocus();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (!accepted) {
    dialog.passphraseEdit()->clear();
    fields.passphrase.Clear();
    return false;
  }
  fields.meaning = kSignatureMeanings[static_cast<std::size_t>(dialog.meaningCombo()->currentIndex())];
  fields.reason = CoreText(dialog.reasonEdit()->text());
  fields.keyFile = CoreText(dialog.keyFileEdit()->text());
  TakePassphrase(*dialog.passphraseEdit(), fields.passphrase);
  return true;
}

}  // namespace marvane
