// "Insert method" and "Delete method": their texts, the typed text, OK, Cancel and keys.

#include "method_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "dialog_controls.h"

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
    // Qt Test types ASCII keys only; other characters go in as an input method would.
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii)
      QTest::keyClicks(Edit(*dialog, 101), text);
    else
      Edit(*dialog, 101)->insert(text);
    QTest::mouseClick(Button(*dialog, ok ? "ok" : "cancel"), Qt::LeftButton);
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
    // A longer name than the 20 characters a method name holds can be typed or pasted, so
    // that the Methods part tells the name it was cut to instead of the edit cutting it
    // silently.
    QCOMPARE(Edit(insert, 101)->maxLength(), 64);
    QVERIFY(Edit(insert, 101)->text().isEmpty());
    QVERIFY(Button(insert, "ok")->isDefault());

    MethodTextDialog remove(MethodTextDialog::Kind::Delete);
    QCOMPARE(remove.windowTitle(), QString("Delete method"));
    QCOMPARE(Labels(remove), (QStringList{"Number of the", "method deleted"}));
    QCOMPARE(Edit(remove, 101)->maxLength(), 20);
    QVERIFY(Edit(remove, 101)->text().isEmpty());
  }

  void entryFunctionsReturnWhatWasTyped() {
    AnswerModal("River water", true);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::optional<std::string>("River water"));
    AnswerModal("", true);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::optional<std::string>(""));  // an empty name is a name
    AnswerModal("Lake", false);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::nullopt);
    // The core takes its texts as UTF-8: accented letters and signs outside Latin-1 alike.
    AnswerModal(QString::fromUtf8("Meß é €"), true);
    QCOMPARE(RunInsertMethodDialog(nullptr), std::optional<std::string>("Meß é €"));
    AnswerModal("2", true);
    QCOMPARE(RunDeleteMethodDialog(nullptr), std::optional<std::string>("2"));
    AnswerModal("1", false);
    QCOMPARE(RunDeleteMethodDialog(nullptr), std::nullopt);
    // Brought back after a refusal, the dialog opens with the text typed before, selected.
    AnswerModal("", true);
    QCOMPARE(RunInsertMethodDialog(nullptr, "Lake ž"), std::optional<std::string>("Lake ž"));
    AnswerModal("Pond", true);
    QCOMPARE(RunInsertMethodDialog(nullptr, "Lake"), std::optional<std::string>("Pond"));
  }

  void theEditTakesTwentyCharacters() {
    MethodTextDialog dialog(MethodTextDialog::Kind::Insert);
    QTest::keyClicks(Edit(dialog, 101), "Nitrate in river water");
    QCOMPARE(dialog.text(), std::string("Nitrate in river wat"));
  }

  void enterIsOkAndEscapeIsCancel() {
    for (auto kind : {MethodTextDialog::Kind::Insert, MethodTextDialog::Kind::Delete}) {
      for (auto [key, result] :
           {std::pair{Qt::Key_Return, int{QDialog::Accepted}}, std::pair{Qt::Key_Escape, int{QDialog::Rejected}}}) {
        MethodTextDialog dialog(kind);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Edit(dialog, 101)->setFocus();
        QTest::keyClick(Edit(dialog, 101), key);
        QCOMPARE(dialog.result(), result);
      }
    }
  }
};

QTEST_MAIN(MethodDialogsTest)
#include "method_dialogs_test.moc"
