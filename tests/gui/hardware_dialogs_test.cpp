// "MODULES" and "CALIBRATION": their texts, the module texts shown as given, the settings
// text going through the edit unchanged, Enter in the edit, Save and exit and Cancel.
// Controls are found by their object names, as the templates name them.

#include "hardware_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "control_id.h"
#include "measure_window.h"

using namespace marvane;

namespace {

// findChild gives null for an unknown name or a wrong widget type, and qFatal then ends the whole
// run with the name in its message. Callers can therefore use the result without a check of their
// own.
template <typename W>
W* Child(QWidget& dialog, const QString& name) {
  W* w = dialog.findChild<W*>(name);
  if (!w) qFatal("no control named %s", qPrintable(name));
  return w;
}
QLabel* Label(QWidget& d, const QString& name) { return Child<QLabel>(d, name); }
QPushButton* Button(QWidget& d, const char* name) { return Child<QPushButton>(d, name); }
QPlainTextEdit* Edit(QWidget& d) { return Child<QPlainTextEdit>(d, "deviceSettingsEdit"); }

// Slots 0, 1 and 2 are the meter, timer and valve controller, each with the shown description, the
// readiness and the whole description. Slot 0 is shown cut to 20 characters, trailing space
// included, so its two descriptions differ. In the other two they are equal, which decides whether
// a tool tip is expected. sampleChanger stays unset, so a test that wants its row must add it.
ModuleInfoFields SomeModules() {
  ModuleInfoFields fields;
  fields.modules[0] = {"Simulated potential ", "OK", "Simulated potential meter, 2 V"};
  fields.modules[1] = {"<b>Timer</b>", "not ready", "<b>Timer</b>"};
  fields.modules[2] = {"Ventil\xC3\xA9", "OK", "Ventil\xC3\xA9"};
  return fields;
}

// Presses a button of the modal dialog that is about to open, after edit has had its turn.
template <typename Dialog>
void AnswerModal(const char* button, std::function<void(Dialog&)> edit = {}) {
  // Has to be queued before the call that opens the dialog, since that call blocks until the
  // dialog ends; the timer then fires inside the dialog's own event loop. The captures are copies
  // because AnswerModal has returned by the time the lambda runs.
  QTimer::singleShot(0, [button, edit] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    // The edit comes before the click, as the click ends the dialog.
    if (edit) edit(*dialog);
    QTest::mouseClick(Button(*dialog, button), Qt::LeftButton);
  });
}

}  // namespace

// Qt Test runs each private slot as a separate test, so helpers belong outside that section.
class HardwareDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void modulesTemplate() {
    ModuleInfoDialog dialog(SomeModules());
    QCOMPARE(dialog.windowTitle(), QString("Hardware info"));
    QCOMPARE(dialog.size(), QSize(408, 168));
    QCOMPARE(Label(dialog, "meterLabel")->text(), QString("Potential meter:"));
    QCOMPARE(Label(dialog, "timerLabel")->text(), QString("Timer module:"));
    QCOMPARE(Label(dialog, "valveLabel")->text(), QString("Valve controller:"));
    QCOMPARE(Button(dialog, "ok")->text(), QString("&OK"));
    QVERIFY(Button(dialog, "ok")->isDefault());
  }

  void modulesShowTheirTextsAsGiven() {
    ModuleInfoDialog dialog(SomeModules());
    const QStringList expected{"Simulated potential ", "OK", "<b>Timer</b>", "not ready", "Ventil\u00E9", "OK"};
    // The control ids go in pairs, description then readiness, module by module: i = 2 gives id
    // 103, the timer's description, and i = 3 gives 104, its readiness.
    for (int i = 0; i < 6; ++i) {
      QLabel* label = marvane::ControlById<QLabel>(dialog, 101 + i);
      QVERIFY(label);
      QCOMPARE(label->text(), expected[i]);
      QCOMPARE(label->textFormat(), Qt::PlainText);  // a library's "<b>" is no markup
    }
    // The whole description where the shown one is cut, and no tip where it is not.
    QCOMPARE(Label(dialog, "meterDescriptionLabel")->toolTip(), QString("Simulated potential meter, 2 V"));
    QVERIFY(Label(dialog, "timerDescriptionLabel")->toolTip().isEmpty());
  }

  void modulesShowTheSampleChangerOnlyWhereThereIsOne() {
    {
      ModuleInfoDialog dialog(SomeModules());
      // The dialog isn't shown in this test, so isVisible() would be false for every label.
      // isHidden() tells whether the label itself was hidden.
      for (const char* name : {"changerLabel", "changerDescriptionLabel", "changerReadinessLabel"})
        QVERIFY(Label(dialog, name)->isHidden());
    }
    ModuleInfoFields fields = SomeModules();
    fields.sampleChanger = ModuleInfoFields::Module{"Simulated changer, 1", "OK", "Simulated changer, 12 places"};
    ModuleInfoDialog dialog(fields);
    QCOMPARE(dialog.size(), QSize(408, 196));  // a row more
    QCOMPARE(Label(dialog, "changerLabel")->text(), QString("Sample changer:"));
    QCOMPARE(Label(dialog, "changerDescriptionLabel")->text(), QString("Simulated changer, 1"));
    QCOMPARE(Label(dialog, "changerDescriptionLabel")->toolTip(), QString("Simulated changer, 12 places"));
    QCOMPARE(Label(dialog, "changerReadinessLabel")->text(), QString("OK"));
    for (const char* name : {"changerLabel", "changerDescriptionLabel", "changerReadinessLabel"})
      QVERIFY(!Label(dialog, name)->isHidden());
    // The OK button below the changer's row.
    QVERIFY(Button(dialog, "ok")->y() >= Label(dialog, "changerDescriptionLabel")->geometry().bottom());
    QCOMPARE(Button(dialog, "ok")->y(), 148);
  }

  void modulesOkEndsTheDialog() {
    AnswerModal<ModuleInfoDialog>("ok");
    QVERIFY(RunModuleInfoDialog(nullptr, SomeModules()));
  }

  void calibrationTemplate() {
    // The text goes in with CR LF line ends, while the edit holds plain LF; dialog.text() has to
    // put the CR back.
    DeviceSettingsFields fields;
    fields.text = "[line]\r\ndelay = 3\r\n";
    DeviceSettingsDialog dialog(fields);
    QCOMPARE(dialog.windowTitle(), QString("Hardware calibration"));
    QCOMPARE(dialog.size(), QSize(520, 400));
    QCOMPARE(Label(dialog, "warning")->text(), QString("If you aren't sure, don't change these data !!!"));
    QCOMPARE(Label(dialog, "fileLabel")->text(), QString("File: RTQDEV.INI"));
    QCOMPARE(Button(dialog, "save")->text(), QString("&Save and exit"));
    QCOMPARE(Button(dialog, "cancel")->text(), QString("&Cancel"));
    // With Cancel as the default button, an Enter that reaches the dialog drops the changes
    // instead of saving them.
    QVERIFY(Button(dialog, "cancel")->isDefault());
    QVERIFY(!Button(dialog, "save")->isDefault());
    QCOMPARE(Edit(dialog)->lineWrapMode(), QPlainTextEdit::NoWrap);  // scrolls sideways
    QCOMPARE(Edit(dialog)->toPlainText(), QString("[line]\ndelay = 3\n"));
    QVERIFY(Label(dialog, "cutNote")->isHidden());
  }

  void calibrationSaysWhenTheFileIsCut() {
    DeviceSettingsFields fields;
    fields.text = "a = 1";
    fields.note = "rtqdev.ini is longer than 2000 characters: only its start is shown.";
    DeviceSettingsDialog dialog(fields);
    QVERIFY(!Label(dialog, "cutNote")->isHidden());
    QCOMPARE(Label(dialog, "cutNote")->text(), QString::fromStdString(fields.note));
  }

  void calibrationTextComesBackAsItWent() {
    // Covers an empty text, a missing last line end, empty lines at both ends, and markup. The
    // no-break space matters because Qt's toPlainText() turns U+00A0 into an ordinary space, so
    // text read back that way alone would differ.
    const std::string texts[] = {
        "",
        "[line]\r\ndelay = 3\r\n",
        "no line end at the end",
        "\r\n\r\nempty lines\r\n\r\n",
        "unit = \xC2\xB5V\xC2\xA0\t; no-break space and tab\r\n",  // \xA0 is not a space
        "<b>not markup</b>\r\n",
    };
    for (const std::string& text : texts) {
      DeviceSettingsFields fields;
      fields.text = text;
      DeviceSettingsDialog dialog(fields);
      // Compared as bytes, so a lost CR, an added last line end or a changed encoding fails.
      QCOMPARE(dialog.text(), text);
    }
  }

  void enterInTheEditStartsALineAndEscapeCancels() {
    DeviceSettingsFields fields;
    fields.text = "a = 1";
    DeviceSettingsDialog dialog(fields);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Edit(dialog)->setFocus();
    Edit(dialog)->moveCursor(QTextCursor::End);
    // Return has to stay in the edit as a line break. If it reached the dialog, the default Cancel
    // button would close it and the visibility check below would fail.
    QTest::keyClick(Edit(dialog), Qt::Key_Return);
    QTest::keyClicks(Edit(dialog), "b = 2");
    QVERIFY(dialog.isVisible());
    // The single break typed comes back as CR LF, like those read from a file.
    QCOMPARE(dialog.text(), std::string("a = 1\r\nb = 2"));
    // The edit has no use for Escape, so the key passes on to the dialog, which rejects.
    QTest::keyClick(Edit(dialog), Qt::Key_Escape);
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
  }

  void saveAndExitGivesTheEditBackAndCancelDoesNot() {
    DeviceSettingsFields fields;
    fields.text = "a = 1\r\n";
    // The text ends with a line end, so the end position is an empty second line. Typing there
    // gives "a = 1\r\nb = 2", with no line end added after it.
    AnswerModal<DeviceSettingsDialog>("save", [](DeviceSettingsDialog& d) {
      Edit(d)->moveCursor(QTextCursor::End);
      QTest::keyClicks(Edit(d), "b = 2");
    });
    QVERIFY(RunDeviceSettingsDialog(nullptr, fields));
    QCOMPARE(fields.text, std::string("a = 1\r\nb = 2"));

    // The second run starts from the fields the first one saved. After Cancel they must still hold
    // that text, without "lost".
    AnswerModal<DeviceSettingsDialog>("cancel", [](DeviceSettingsDialog& d) { QTest::keyClicks(Edit(d), "lost"); });
    QVERIFY(!RunDeviceSettingsDialog(nullptr, fields));
    QCOMPARE(fields.text, std::string("a = 1\r\nb = 2"));
  }

  // The window's dialog service runs both templates by their keys.
  void theWindowRunsThemByKey() {
    QTemporaryDir dir;
    // Set before the window is built, so that its state goes under the temporary folder. The
    // folder is declared before the window and is thus removed after it.
    qputenv("XDG_STATE_HOME", (dir.path() + "/state").toUtf8());
    MeasureWindow window(dir.path().toStdString());
    ModuleInfoFields modules = SomeModules();
    AnswerModal<ModuleInfoDialog>("ok");
    QVERIFY(window.Run(dialogs::kModules, modules));

    DeviceSettingsFields fields;
    fields.text = "a = 1\r\n";
    // Held as a QWidget pointer because QCOMPARE wants both sides of one type, and parentWidget()
    // returns QWidget*.
    QWidget* owner = &window;
    AnswerModal<DeviceSettingsDialog>("save", [owner](DeviceSettingsDialog& d) {
      QCOMPARE(d.parentWidget(), owner);  // modal over the main window
      // Typing over the selection replaces the whole text, its line end included, so the result is
      // "b = 2" alone.
      Edit(d)->selectAll();
      QTest::keyClicks(Edit(d), "b = 2");
    });
    QVERIFY(window.Run(dialogs::kDeviceSettings, fields));
    QCOMPARE(fields.text, std::string("b = 2"));
  }
};

// Q_OBJECT stands in a .cpp file here, so the generated .moc must be included after the class.
QTEST_MAIN(HardwareDialogsTest)
#include "hardware_dialogs_test.moc"
