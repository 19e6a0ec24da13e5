// "Insert method" and "Delete method": their texts, the typed text, OK, Cancel and keys.

#include "method_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace marvane;

namespace {

QStringList Labels(const QDialog& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  texts.sort();
  return texts;
}

// Types text into the modal dialog that is about to open and presses the button.
void AnswerModal(const QString& text, bool ok) {
  QTimer::singleShot(0, [text, ok] {
    auto* dialog = qobject_cast<MethodTextDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QTest::keyClicks(dialog->edit(), text);
    QTest::mouseClick(ok ? dialog->okButton() : dialog->cancelButton(), Qt::LeftButton);
  });
}

}  // namespace

class MethodDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void templates() {
    MethodTextDialog insert(MethodTextDialog::Kind::Insert);
    QCOMPARE(insert.windowTitle(), QString("Insert method"));
    QCOMPARE(Labels(insert), QStringList{"Name of the method:"});
    QCOMPARE(insert.edit()->maxLength(), 20);
    QVERIFY(insert.edit()->text().isEmpty());
    QVERIFY(insert.okButton()->isDefault());

    MethodTextDialog remove(MethodTextDialog::Kind::Delete);
    QCOMPARE(remove.windowTitle(), QString("Delete method"));
    QCOMPARE(Labels(remove), (QStringList{"Number of the", "method deleted"}));
    QCOMPARE(remove.edit()->maxLength(), 20);
    QVERIFY(remove.edit()->text().isEmpty());
  }

  void entryFunctionsReturnWhatWasTyped() {
    AnswerModal("River water", true);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::optional<std::string>("River water"));
    AnswerModal("", true);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::optional<std::string>(""));  // an empty name is a name
    AnswerModal("Lake", false);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::nullopt);
    AnswerModal("2", true);
    QCOMPARE(RunDeleteMethodDialog(nullptr), std::optional<std::string>("2"));
    AnswerModal("1", false);
    QCOMPARE(RunDeleteMethodDialog(nullptr), std::nullopt);
  }

  void theEditTakesTwentyCharacters() {
    MethodTextDialog dialog(MethodTextDialog::Kind::Insert);
    QTest::keyClicks(dialog.edit(), "Nitrate in river water");
    QCOMPARE(dialog.text(), std::string("Nitrate in river wat"));
  }

  void enterIsOkAndEscapeIsCancel() {
    for (auto kind : {MethodTextDialog::Kind::Insert, MethodTextDialog::Kind::Delete}) {
      for (auto [key, result] :
           {std::pair{Qt::Key_Return, int{QDialog::Accepted}}, std::pair{Qt::Key_Escape, int{QDialog::Rejected}}}) {
        MethodTextDialog dialog(kind);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.edit()->setFocus();
        QTest::keyClick(dialog.edit(), key);
        QCOMPARE(dialog.result(), result);
      }
    }
  }
};

QTEST_MAIN(MethodDialogsTest)
#include "method_dialogs_test.moc"
