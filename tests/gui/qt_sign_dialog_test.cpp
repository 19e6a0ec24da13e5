// "Sign": the record and its signatures shown as plain text, the three meanings to choose
// from, the reason, the key file typed or chosen with Browse..., the passphrase typed into
// an edit that never shows it and given back only in the fields' secret; Cancel gives
// nothing back and leaves no passphrase.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dialog_controls.h"
#include "sign_dialog.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "workspace/audit_hook.h"

using namespace marvane;

namespace {

// What the dialog about to open showed.
struct Seen {
  QString document, signatures, meaning, reason, keyFile, passphrase;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
};

// Reads the dialog about to open into seen, then does what act does and presses the button.
void OnModal(Seen* seen, const std::function<void(SignDialog&)>& act, bool ok) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<SignDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    seen->document = dialog->documentLabel()->text();
    seen->signatures = dialog->signaturesText()->toPlainText();
    seen->meaning = dialog->meaningCombo()->currentText();
    seen->reason = Edit(*dialog, 101)->text();
    seen->keyFile = Edit(*dialog, 102)->text();
    seen->passphrase = Edit(*dialog, 103)->text();
    seen->echo = Edit(*dialog, 103)->echoMode();
    act(*dialog);
    QTest::mouseClick(Button(*dialog, ok ? "ok" : "cancel"), Qt::LeftButton);
  });
}

std::string Bytes(const SecretText& secret) { return std::string(secret.c_str(), secret.size()); }

}  // namespace

class SignDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theTemplate() {
    SignDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString(kSignCaption));
    QCOMPARE(Edit(dialog, 103)->echoMode(), QLineEdit::Password);
    QCOMPARE(Edit(dialog, 101)->maxLength(), static_cast<int>(kAuditReasonMax));
    QCOMPARE(dialog.documentLabel()->textFormat(), Qt::PlainText);
    QVERIFY(dialog.signaturesText()->isReadOnly());
    QCOMPARE(dialog.meaningCombo()->count(), 3);
    QCOMPARE(dialog.meaningCombo()->itemText(0), QString("Measured by"));
    QCOMPARE(dialog.meaningCombo()->itemText(1), QString("Reviewed by"));
    QCOMPARE(dialog.meaningCombo()->itemText(2), QString("Approved by"));
    QVERIFY(Button(dialog, "ok")->isDefault());
    QVERIFY(!Button(dialog, "browse")->autoDefault());
  }

  void okGivesBackTheChoicesAndThePassphraseInItsSecret() {
    SignFields fields;
    fields.document = "/lab/river/results.animl";
    fields.signatures = {"Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid", "<b>not bold</b>"};
    fields.meaning = SignatureMeaning::ReviewedBy;
    fields.keyFile = "/home/rob/rob.p12";
    Seen seen;
    OnModal(
        &seen,
        [](SignDialog& d) {
          d.meaningCombo()->setCurrentIndex(2);
          QTest::keyClicks(Edit(d, 101), "Batch 7");
          QTest::keyClicks(Edit(d, 103), "r");
          Edit(d, 103)->insert(QString::fromUtf8("\xc3\xb6"));  // typed where keyClicks cannot
          QTest::keyClicks(Edit(d, 103), "b-secret");
        },
        true);
    QVERIFY(RunSignDialog(nullptr, fields));
    QCOMPARE(seen.document, QString("/lab/river/results.animl"));
    QCOMPARE(seen.signatures, QString("Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid\n<b>not bold</b>"));
    QCOMPARE(seen.meaning, QString("Reviewed by"));
    QCOMPARE(seen.keyFile, QString("/home/rob/rob.p12"));
    QCOMPARE(seen.passphrase, QString());
    QCOMPARE(seen.echo, QLineEdit::Password);
    QCOMPARE(fields.meaning, SignatureMeaning::ApprovedBy);
    QCOMPARE(fields.reason, std::string("Batch 7"));
    QCOMPARE(fields.keyFile, std::string("/home/rob/rob.p12"));
    QCOMPARE(Bytes(fields.passphrase), std::string("r\xc3\xb6"
                                                   "b-secret"));

    // Shown again (after a refusal), the passphrase edit is empty whatever the fields held.
    OnModal(
        &seen, [](SignDialog&) {}, false);
    QVERIFY(!RunSignDialog(nullptr, fields));
    QCOMPARE(seen.passphrase, QString());
    QCOMPARE(seen.meaning, QString("Approved by"));
    QCOMPARE(seen.reason, QString("Batch 7"));
    // Cancel leaves no passphrase behind.
    QVERIFY(fields.passphrase.empty());
  }

  void browseChoosesTheKeyFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString key = dir.filePath("ann.p12");
    QFile file(key);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SignFields fields;
    fields.keyFile = dir.filePath("old.p12").toStdString();
    Seen seen;
    OnModal(
        &seen,
        [key](SignDialog& d) {
          QTimer::singleShot(0, [key] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            QCOMPARE(chooser->directory().absolutePath(), QFileInfo(key).absolutePath());
            chooser->selectFile(key);
            QMetaObject::invokeMethod(chooser, "accept");
          });
          QTest::mouseClick(Button(d, "browse"), Qt::LeftButton);
          QTest::keyClicks(Edit(d, 103), "ann-secret");
        },
        true);
    QVERIFY(RunSignDialog(nullptr, fields));
    QCOMPARE(QString::fromStdString(fields.keyFile), key);
    QCOMPARE(Bytes(fields.passphrase), std::string("ann-secret"));
  }
};

QTEST_MAIN(SignDialogTest)
#include "qt_sign_dialog_test.moc"
