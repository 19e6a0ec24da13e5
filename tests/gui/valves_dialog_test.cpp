// The valve editor dialog: its controls, the diagram the timer draws, the refused OK,
// OK, Cancel and the keys.

#include "valves_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "dialog_controls.h"

using namespace marvane;

namespace {

constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kLightCyan = 0x80FFFF;
constexpr QRgb kBlack = 0x000000;

// Drops the alpha byte, which QImage::pixel returns as 0xFF for an opaque pixel, so that the
// result compares equal to the 24-bit colours above.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Takes the place of a real message box, so a refused OK needs no user to close it. Text, caption
// and style are joined with | so that one string comparison checks all three.
struct RecordedMessages : ValveEditorMessages {
  QStringList shown;
  void MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    shown << QString::fromStdString(text + "|" + caption + "|" + std::to_string(style));
  }
};

}  // namespace

class ValvesDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithEveryValveOfTheProgram() {
    ValveProgram program = DefaultValveProgram();
    program.switchTimes[5].set("1,2");  // valve 6
    program.stopOpen[6].set(1);         // valve 7
    CompiledValves valves;
    ValvesDialog dialog(program, valves);
    QCOMPARE(dialog.windowTitle(), QString("Valve program"));
    QCOMPARE(dialog.size(), QSize(492, 238));
    QVERIFY(Box(dialog, 101)->isChecked());
    QVERIFY(Box(dialog, 109)->isChecked());
    QVERIFY(!Box(dialog, 102)->isChecked());
    QCOMPARE(Edit(dialog, 117)->text(), QString("0,5,5,20"));
    QCOMPARE(Edit(dialog, 118)->text(), QString("5,5,20"));
    QCOMPARE(Edit(dialog, 122)->text(), QString("1,2"));
    QVERIFY(Box(dialog, 107)->isChecked());
    QCOMPARE(Edit(dialog, 125)->text(), QString("30"));
    QCOMPARE(Edit(dialog, 126)->text(), QString("3"));
    QCOMPARE(Edit(dialog, 117)->maxLength(), 100);
    QCOMPARE(Edit(dialog, 124)->maxLength(), 100);
    QCOMPARE(Edit(dialog, 125)->maxLength(), 20);
    QCOMPARE(Edit(dialog, 126)->maxLength(), 20);
    // Valves 5 .. 8 lie below the dialog, from 126 dialog units (252 pixels) down.
    for (QWidget* w : std::initializer_list<QWidget*>{Box(dialog, 105), Box(dialog, 113), Edit(dialog, 121),
                                                      Box(dialog, 108), Box(dialog, 116), Edit(dialog, 124)})
      QVERIFY2(w->y() >= 252, qPrintable(w->objectName()));
    for (QWidget* w : std::initializer_list<QWidget*>{Box(dialog, 104), Box(dialog, 112), Edit(dialog, 120),
                                                      Edit(dialog, 125), Edit(dialog, 126), Button(dialog, "ok")})
      QVERIFY2(w->geometry().bottom() < 238, qPrintable(w->objectName()));

    QVERIFY(!dialog.previewTimer()->isSingleShot());
    QCOMPARE(dialog.previewTimer()->interval(), 500);
    QVERIFY(!dialog.editor().hasDiagram());
    QVERIFY(At(dialog.surface(), 300, 40) != kLightCyan);  // nothing before the first tick
  }

  void theTimerDrawsTheDiagram() {
    ValveProgram program = DefaultValveProgram();
    CompiledValves valves;
    ValvesDialog dialog(program, valves);
    dialog.show();
    QVERIFY(QTest::qWaitFor([&] { return dialog.editor().hasDiagram(); }, 3000));
    const QImage& img = dialog.surface();
    QCOMPARE(At(img, 290, 38), kBlack);  // the box's frame
    QCOMPARE(At(img, 469, 144), kBlack);
    QCOMPARE(At(img, 300, 100), kLightCyan);
    QCOMPARE(At(img, 300, 48), kBlue);  // valve 1 open until x = 320 (5 s of the 30 s cycle)
    QCOMPARE(At(img, 335, 60), kBlue);  // closed until 350
    QCOMPARE(At(img, 335, 48), kLightCyan);
    QCOMPARE(At(img, 400, 48), kBlue);  // open again to the end
    QCOMPARE(At(img, 300, 86), kBlue);  // valve 2 closed, open from 320 to 350
    QCOMPARE(At(img, 335, 74), kBlue);
    QCOMPARE(At(img, 400, 86), kBlue);
    QCOMPARE(At(img, 400, 112), kBlue);  // valves 3 and 4 closed
    QCOMPARE(At(img, 400, 138), kBlue);
    QCOMPARE(At(img, 400, 126), kLightCyan);
  }

  void anInvalidListFreezesTheDiagramAndOkIsRefused() {
    ValveProgram program = DefaultValveProgram();
    CompiledValves valves;
    ValvesDialog dialog(program, valves);
    RecordedMessages messages;
    dialog.setMessages(&messages);
    dialog.PreviewTick();
    Edit(dialog, 117)->setText("0,10");  // valve 1 open 0 .. 10 s
    dialog.PreviewTick();
    // x = 350 is about 6.7 s, where the default list has valve 1 closed, so blue at the open level
    // proves that the valid edit was redrawn.
    QCOMPARE(At(dialog.surface(), 350, 48), kBlue);
    // A deep copy, independent of whatever later ticks paint on the surface.
    const QImage shown = dialog.surface().copy();

    Edit(dialog, 118)->setText("5,x");
    dialog.PreviewTick();
    QCOMPARE(dialog.surface(), shown);
    // Valve 2's list is made valid again first, so that the cycle time of 0 is the only bad entry
    // left.
    Edit(dialog, 118)->setText("5,5,10");
    Edit(dialog, 125)->setText("0");
    dialog.PreviewTick();
    QCOMPARE(dialog.surface(), shown);

    dialog.show();
    QTest::mouseClick(Button(dialog, "ok"), Qt::LeftButton);
    QCOMPARE(messages.shown, QStringList{"Program data error|Valve program|48"});
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog nobody has closed; the visibility check before it is
    // what tells a refusal from a close.
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
    // Valve 1's edited list is valid in itself, yet a refused OK stores none of the fields.
    QCOMPARE(program, DefaultValveProgram());
  }

  void okStoresAndCompilesCancelKeeps() {
    const ValveProgram before = DefaultValveProgram();
    {
      ValveProgram program = before;
      CompiledValves valves;
      ValvesDialog dialog(program, valves);
      Box(dialog, 103)->setChecked(true);  // valve 3 open while stopped
      Edit(dialog, 123)->setText("2,5");   // valve 7, out of sight
      QTest::mouseClick(Button(dialog, "ok"), Qt::LeftButton);
      QCOMPARE(dialog.result(), int{QDialog::Accepted});
      QCOMPARE(program.stopOpen[2].get(), std::int16_t{1});
      QCOMPARE(program.switchTimes[6].str(), std::string("2,5"));
      // Bit n - 1 stands for valve n: 0x05 is valve 1, open by default, and valve 3.
      QCOMPARE(int{valves.schedule.entries[kStopEntry].openMask}, 0x05);
      QCOMPARE(int{valves.schedule.entries[2].openMask}, 0x41);  // at 2 s valve 7 opens beside valve 1
      QCOMPARE(valves.schedule.entries[2].time, 2.0);
    }
    {
      ValveProgram program = before;
      CompiledValves valves;
      // A marker no compilation of this 20 s program would leave, so finding it afterwards shows
      // that Cancel did not touch the compiled valves.
      valves.cycleTime = 99;
      ValvesDialog dialog(program, valves);
      Edit(dialog, 117)->setText("1,1");
      Box(dialog, 104)->setChecked(true);
      // The tick runs on the edited fields, so the test also covers a preview leaking its values
      // into the caller's program.
      dialog.PreviewTick();
      QTest::mouseClick(Button(dialog, "cancel"), Qt::LeftButton);
      QCOMPARE(dialog.result(), int{QDialog::Rejected});
      QCOMPARE(program, before);
      QCOMPARE(valves.cycleTime, 99.0);
    }
  }

  void enterIsOkAndEscapeIsCancel() {
    for (auto [key, accepted] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
      ValveProgram program = DefaultValveProgram();
      CompiledValves valves;
      ValvesDialog dialog(program, valves);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      Edit(dialog, 125)->setFocus();
      Edit(dialog, 125)->setText("45");
      QTest::keyClick(Edit(dialog, 125), key);
      QCOMPARE(dialog.result(), int{accepted ? QDialog::Accepted : QDialog::Rejected});
      QCOMPARE(program.cycleTimeText.str(), std::string(accepted ? "45" : "30"));
    }
  }

  void runValvesDialogReportsOk() {
    ValveProgram program = DefaultValveProgram();
    CompiledValves valves;
    // Queued before the call below, which blocks while the dialog is open; the dialog's own event
    // loop then runs this and closes it.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<ValvesDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      Edit(*dialog, 126)->setText("7");
      QTest::mouseClick(Button(*dialog, "ok"), Qt::LeftButton);
    });
    QVERIFY(RunValvesDialog(nullptr, program, valves));
    QCOMPARE(program.cycleCountText.str(), std::string("7"));
    QCOMPARE(int{valves.cycleCount}, 7);
  }
};

QTEST_MAIN(ValvesDialogTest)
#include "valves_dialog_test.moc"
