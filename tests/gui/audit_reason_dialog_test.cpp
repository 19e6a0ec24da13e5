// "Reason for the change": the change shown as plain text, the reason typed with the text
// given before, OK and Cancel.

#include "audit_reason_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "dialog_controls.h"
#include "workspace/audit_hook.h"

using namespace marvane;

namespace {

// Types text at the end of the reason in the dialog about to open and presses the button.
void AnswerModal(const QString& text, bool ok, QString* shownChange = nullptr, QString* shownReason = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<AuditReasonDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    if (shownChange) *shownChange = dialog->changeLabel()->text();
    if (shownReason) *shownReason = Edit(*dialog, 101)->text();
    Edit(*dialog, 101)->end(false);
    QTest::keyClicks(Edit(*dialog, 101), text);
    QTest::mouseClick(Button(*dialog, ok ? "ok" : "cancel"), Qt::LeftButton);
  });
}

}  // namespace

class AuditReasonDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theTemplate() {
    AuditReasonDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString(kAuditReasonCaption));
    QCOMPARE(Edit(dialog, 101)->maxLength(), static_cast<int>(kAuditReasonMax));
    QCOMPARE(dialog.changeLabel()->textFormat(), Qt::PlainText);
    QVERIFY(Button(dialog, "ok")->isDefault());
  }

  void okGivesTheReasonAndCancelNothing() {
    AuditReasonFields fields;
    fields.change = "Delete method \"<b>Nitrate</b>\"";
    QString change;
    AnswerModal("tubing", true, &change);
    QVERIFY(RunAuditReasonDialog(nullptr, fields));
    QCOMPARE(change, QString("Delete method \"<b>Nitrate</b>\""));
    QCOMPARE(fields.reason, std::string("tubing"));
    // Back again (a refused reason), the text stands; Cancel leaves it.
    QString reason;
    AnswerModal(" new", false, nullptr, &reason);
    QVERIFY(!RunAuditReasonDialog(nullptr, fields));
    QCOMPARE(reason, QString("tubing"));
    QCOMPARE(fields.reason, std::string("tubing"));
  }
};

QTEST_MAIN(AuditReasonDialogTest)
#include "audit_reason_dialog_test.moc"
