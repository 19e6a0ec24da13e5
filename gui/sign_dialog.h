#pragma once
// "SIGN": the record and its signatures, shown; the meaning (a list of the three), an
// optional reason, the key file (typed, or chosen with Browse...) and its passphrase, which
// the edit never shows. The rules, the checks and the signing are the logic's
// (window/sign_dialog); the dialog only shows the fields and gives back what was chosen.
// The passphrase goes from the edit into the fields' SecretText byte by byte; the copies
// the dialog made are wiped and the edit emptied (Qt's own buffer of the edit is freed, not
// wiped: it is Qt's).

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace marvane {

struct SignFields;

class SignDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SignDialog(QWidget* parent = nullptr);

  QLabel* documentLabel() const { return document_; }
  QPlainTextEdit* signaturesText() const { return signatures_; }
  QComboBox* meaningCombo() const { return meaning_; }
  QLineEdit* reasonEdit() const { return reason_; }
  QLineEdit* keyFileEdit() const { return keyFile_; }
  QLineEdit* passphraseEdit() const { return passphrase_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void Browse();

  QLabel* document_ = nullptr;
  QPlainTextEdit* signatures_ = nullptr;
  QComboBox* meaning_ = nullptr;
  QLineEdit* reason_ = nullptr;
  QLineEdit* keyFile_ = nullptr;
  QLineEdit* passphrase_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows fields; OK gives back the meaning, the reason, the key file and the passphrase.
bool RunSignDialog(QWidget* parent, SignFields& fields);

}  // namespace marvane
