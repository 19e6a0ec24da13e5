// The measurement dialogs over their records: the templates' texts and sizes, what they
// show on opening, typing, a refused OK with its message box, OK, Cancel and the keys.
// Controls are found by their object names, as the templates name them.

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "dialog_controls.h"
#include "parameter_dialogs.h"

using namespace marvane;

namespace {

// The texts come back sorted, so a comparison does not depend on the order in which the labels
// were created. Expected lists must be in the same code-point order: capitals, then "[", then
// small letters, as in "Time", "[ms,s,min,h]", "max", "min".
QStringList Labels(const QWidget& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  texts.sort();
  return texts;
}

// Replaces the edit's text through key events rather than setText, because the edit's maxLength
// then cuts what is typed as it would for a user. An empty text just leaves the edit cleared.
void Type(QWidget& dialog, int id, const QString& text) {
  QLineEdit* edit = Edit(dialog, id);
  edit->clear();
  // Key by key; a character without a key of its own arrives as its text.
  for (const QChar c : text) {
    if (c.unicode() < 128)
      QTest::keyClick(edit, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The message box that the next OK opens: its caption, text and icon, and it is closed.
QString* AnswerBox() {
  // On the heap because the timer's function writes to it after this function has returned. The
  // caller owns it and must keep it until the box has been answered.
  auto* seen = new QString;
  // Only queued here: it fires inside the event loop of the message box. So AnswerBox must be
  // called before the click that opens the box, as that click does not return until the box is
  // closed.
  QTimer::singleShot(0, [seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Another modal widget, such as the dialog itself, gives null here, and the text seen stays
    // empty.
    if (!box) return;
    *seen = box->windowTitle() + "|" + box->text() + (box->icon() == QMessageBox::Warning ? "|!" : "|?");
    // The box is clicked away only if OK is its sole standard button.
    if (box->standardButtons() == QMessageBox::Ok) box->button(QMessageBox::Ok)->click();
  });
  return seen;
}

// Runs the dialog of resource modally on fields and lets act work on it while it is open.
// A dialog that act leaves open is cancelled, so that no test hangs.
bool Run(const char* resource, TextDialogFields& fields, std::function<void(QDialog&)> act) {
  // Queued before the dialog exists, since RunParameterDialog blocks until the dialog closes. The
  // timer fires in the dialog's own event loop, where the dialog is the active modal widget.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failed check here or in act leaves only that function, not the test. For this reason the
    // tests mostly copy what they see into locals and compare after Run.
    QVERIFY(dialog);
    act(*dialog);
    // Accepting or rejecting hides the dialog, so a visible one was not ended by act. Rejecting it
    // makes Run return false.
    if (dialog->isVisible()) dialog->reject();
  });
  return RunParameterDialog(nullptr, resource, fields);
}

// OK, which is refused: the message box's caption and text; the dialog must stay open.
QString RefusedOk(QDialog& dialog) {
  std::unique_ptr<QString> seen(AnswerBox());
  QTest::mouseClick(Button(dialog, "ok"), Qt::LeftButton);
  // Three outcomes can be told apart: the box's "caption|text|!" line, an empty text if no box was
  // seen, and "closed" if OK was taken after all.
  return dialog.isVisible() ? *seen : QString("closed");
}

// Types each refused text into the one edit of a dialog and presses OK, then the taken
// one. The message boxes shown, and the dialog must have closed with OK.
QStringList RefusedThenTaken(const char* resource, TextDialogFields& fields, std::initializer_list<const char*> refused,
                             const char* taken) {
  QStringList boxes;
  const bool ok = Run(resource, fields, [&](QDialog& d) {
    for (const char* typed : refused) {
      // The edit must have id 101, so this helper does not fit SHIFT, whose edit is 102.
      Type(d, 101, typed);
      boxes << RefusedOk(d);
    }
    Type(d, 101, taken);
    QTest::mouseClick(Button(d, "ok"), Qt::LeftButton);
  });
  // The extra entry makes the caller's comparison with one box per refused text fail.
  if (!ok) boxes << "not taken";
  return boxes;
}

// A record of the dialog of resource, with empty texts.
std::unique_ptr<TextDialogFields> FieldsFor(const QString& resource) {
  // The axis resources share one record type and differ by its Axis value. A name not listed here
  // falls through to the description's record.
  if (resource == "PARAMETERS") return std::make_unique<ParametersFields>();
  if (resource == "SHIFT") return std::make_unique<ShiftFields>();
  if (resource == "TIME_AXIS") return std::make_unique<AxisFields>(Axis::Time);
  if (resource == "POTENTIAL_AXIS") return std::make_unique<AxisFields>(Axis::Potential);
  if (resource == "DAMPING") return std::make_unique<DampingFields>();
  if (resource == "PERIOD") return std::make_unique<PeriodFields>();
  return std::make_unique<DescriptionFields>();
}

}  // namespace

class ParameterDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void templates_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QList<int>>("edits");
    // 2 pixels per dialog unit.
    QTest::newRow("TIME_AXIS") << "TIME_AXIS"
                               << "Time axis" << QSize(238, 128) << QStringList{"Time", "[ms,s,min,h]", "max", "min"}
                               << "OK" << QList<int>{101, 102};
    QTest::newRow("POTENTIAL_AXIS") << "POTENTIAL_AXIS"
                                    << "Potential axis" << QSize(246, 136)
                                    << QStringList{"Potential", "[uV,mV,V]", "max", "min"} << "OK"
                                    << QList<int>{101, 102};
    QTest::newRow("DAMPING") << "DAMPING"
                             << "Damping" << QSize(230, 106) << QStringList{"Value of damping:", "[%]"} << "OK"
                             << QList<int>{101};
    QTest::newRow("PERIOD") << "PERIOD"
                            << "Measurement period" << QSize(200, 130) << QStringList{"(0.05 .. 100)", "Period [s]:"}
                            << "OK" << QList<int>{101};
    // The ten edits stand for the record's ten lines in order: id 101 is lines[0], 110 is
    // lines[9].
    QTest::newRow("DESCRIPTION_0") << "DESCRIPTION_0"
                                   << "Measurement description" << QSize(362, 296)
                                   << QStringList{"Date:", "Name:", "Operator:", "Time:"} << "OK"
                                   << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
    QTest::newRow("PARAMETERS") << "PARAMETERS"
                                << "Measurement parameters" << QSize(400, 340)
                                << QStringList{"Damping [%]:",   "Period [s]:",      "Potential max:",
                                               "Potential min:", "Potential shift:", "Stop if max time:",
                                               "Time max:",      "Time min:",        "Using solenoid valves:"}
                                << "&OK" << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109};
    // The label "[V]" is not fixed text: it comes from the record's unit, which templates() sets
    // before it builds the dialog.
    QTest::newRow("SHIFT") << "SHIFT"
                           << "Potential shift" << QSize(240, 112) << QStringList{"Value of  shift", "[V]"} << "&OK"
                           << QList<int>{102};
  }
  void templates() {
    QFETCH(QString, resource);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QStringList, labels);
    QFETCH(QString, ok);
    QFETCH(QList<int>, edits);
    const std::unique_ptr<TextDialogFields> fields = FieldsFor(resource);
    if (auto* shift = dynamic_cast<ShiftFields*>(fields.get())) shift->unit = "[V]";
    ParameterDialog dialog(resource.toStdString(), *fields);
    QVERIFY(dialog.hasTemplate());
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.size(), size);
    QCOMPARE(Labels(dialog), labels);
    QCOMPARE(Button(dialog, "ok")->text(), ok);
    // The two buttons go together: a template with "&OK" has "&Cancel", one with plain "OK" has
    // plain "Cancel".
    QCOMPARE(Button(dialog, "cancel")->text(), ok == "OK" ? QString("Cancel") : QString("&Cancel"));
    QVERIFY(Button(dialog, "ok")->isDefault());
    // An autoDefault button becomes the default while it has the focus, and Enter would then press
    // Cancel instead of OK.
    QVERIFY(!Button(dialog, "cancel")->autoDefault());
    // The count rules out further edits, and the loop below looks up each expected id.
    QCOMPARE(dialog.findChildren<QLineEdit*>().size(), edits.size());
    for (int id : edits) QCOMPARE(Edit(dialog, id)->maxLength(), resource == "DESCRIPTION_0" ? 63 : 20);
    if (resource == "PARAMETERS") {
      QStringList groups;
      for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) groups << g->title();
      // The titles are compared unsorted, in the order of the child objects. The parentheses
      // around the list keep the macro from splitting it at its commas.
      QCOMPARE(groups, (QStringList{"Axes", "Measurement", "Options"}));
    }
  }

  // Calls RunParameterDialog directly, because Run expects a modal dialog to be open and would
  // fail its check.
  void unknownResourceRunsNothing() {
    DampingFields fields;
    QVERIFY(!RunParameterDialog(nullptr, "NO_SUCH_DIALOG", fields));
  }

  void axisDialogRefusesUntilTheTextsGiveARange() {
    AxisFields fields(Axis::Time);
    fields.minText = "0";
    fields.maxText = "100 s";
    QString box;
    QString shown;
    const bool ok = Run("TIME_AXIS", fields, [&](QDialog& d) {
      shown = Edit(d, 101)->text() + " / " + Edit(d, 102)->text();
      // Without a unit the maximum is refused, though "100 s" would do.
      Type(d, 102, "100");
      box = RefusedOk(d);
      QCOMPARE(Edit(d, 102)->text(), QString("100"));  // as typed
      Type(d, 102, "2 min");
      QTest::mouseClick(Button(d, "ok"), Qt::LeftButton);
    });
    QCOMPARE(shown, QString("0 / 100 s"));
    QCOMPARE(box, QString("Time axis|Invalid value of time|!"));
    QVERIFY(ok);
    QCOMPARE(fields.maxText, std::string("2 min"));

    AxisFields potential(Axis::Potential);
    potential.minText = "-1";
    potential.maxText = "1 V";
    QVERIFY(!Run("POTENTIAL_AXIS", potential, [&](QDialog& d) {
      // Units are case sensitive: "1 v" is refused where "1 V" is a potential.
      Type(d, 102, "1 v");
      box = RefusedOk(d);
      QTest::mouseClick(Button(d, "cancel"), Qt::LeftButton);
    }));
    QCOMPARE(box, QString("Potential axis|Invalid value of potential|!"));
    QCOMPARE(potential.maxText, std::string("1 V"));  // Cancel after the refusal: as it was
  }

  void dampingAndPeriodRefuseWhatIsOutOfRange() {
    DampingFields damping;
    damping.text = "0";
    QCOMPARE(RefusedThenTaken("DAMPING", damping, {"-1", "101", "50%", ""}, "100"),
             QStringList(4, "Damping|Invalid value of damping|!"));
    QCOMPARE(damping.text, std::string("100"));

    PeriodFields period;
    period.text = "1.00";
    QCOMPARE(
        RefusedThenTaken("PERIOD", period, {"0.049", "100.5", "1,5", ""}, "0.05"),
        QStringList({"Measurement period|Invalid value of period|!", "Measurement period|Invalid value of period|!",
                     "Measurement period|Invalid value of period (\"1,5\" has a decimal comma: numbers are "
                     "written with a point, as 1.5)|!",
                     "Measurement period|Invalid value of period|!"}));
    QCOMPARE(period.text, std::string("0.05"));
  }

  void descriptionTakesItsLinesCutAndRefusesWhatCannotBeStored() {
    DescriptionFields fields;
    fields.lines[0] = "1996.03.07";
    fields.lines[2] = "Lake";
    QString box;
    QString date;
    QVERIFY(Run("DESCRIPTION_0", fields, [&](QDialog& d) {
      date = Edit(d, 101)->text();
      Type(d, 104, "Müller");
      Type(d, 110, QString(70, 'x'));  // the edit takes 63
      // One line that cannot be stored refuses the whole dialog, but the other edits keep their
      // texts, so only this one is retyped before the second OK.
      Type(d, 105, "Ω electrode");
      box = RefusedOk(d);
      Type(d, 105, "electrode 3");
      QTest::mouseClick(Button(d, "ok"), Qt::LeftButton);
    }));
    QCOMPARE(date, QString("1996.03.07"));
    QCOMPARE(box, QString("Measurement description|") + kDescriptionRefusedText + "|!");
    QCOMPARE(fields.lines[2], std::string("Lake"));
    QCOMPARE(fields.lines[3], std::string("Müller"));
    QCOMPARE(fields.lines[4], std::string("electrode 3"));
    QCOMPARE(fields.lines[9], std::string(63, 'x'));
  }

  void parametersAndShiftGiveBackWhatWasTyped() {
    ParametersFields fields;
    fields.timeMin = "0";
    fields.shift = "0.000 V";
    fields.stopIfMaxTime = "yes";
    QString shown;
    QVERIFY(Run("PARAMETERS", fields, [&](QDialog& d) {
      shown = Edit(d, 101)->text() + " " + Edit(d, 105)->text() + " " + Edit(d, 108)->text();
      Type(d, 105, "5 mV");
      Type(d, 108, "Yes");
      Type(d, 107, "a text of twenty-five chars");  // no check here: the values are taken after OK
      QTest::mouseClick(Button(d, "ok"), Qt::LeftButton);
    }));
    QCOMPARE(shown, QString("0 0.000 V yes"));
    QCOMPARE(fields.shift, std::string("5 mV"));
    QCOMPARE(fields.stopIfMaxTime, std::string("Yes"));
    QCOMPARE(fields.period, std::string("a text of twenty-fiv"));  // the edit takes 20

    ShiftFields shift;
    shift.unit = "[mV]";
    shift.value = "0.0";
    // Cancel must leave the record at "0.0"; the same record is then opened again and OK stores
    // "5".
    QVERIFY(!Run("SHIFT", shift, [&](QDialog& d) {
      shown = Control<QLabel>(d, "shiftUnitLabel")->text() + " " + Edit(d, 102)->text();
      Type(d, 102, "5");
      QTest::mouseClick(Button(d, "cancel"), Qt::LeftButton);
    }));
    QCOMPARE(shown, QString("[mV] 0.0"));
    QCOMPARE(shift.value, std::string("0.0"));
    QVERIFY(Run("SHIFT", shift, [&](QDialog& d) {
      Type(d, 102, "5");
      QTest::mouseClick(Button(d, "ok"), Qt::LeftButton);
    }));
    QCOMPARE(shift.value, std::string("5"));
  }

  void enterIsOkAndEscapeIsCancel() {
    for (const char* resource :
         {"PARAMETERS", "SHIFT", "TIME_AXIS", "POTENTIAL_AXIS", "DAMPING", "PERIOD", "DESCRIPTION_0"}) {
      for (auto [key, accepted] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        const std::unique_ptr<TextDialogFields> fields = FieldsFor(resource);
        // The entries point into the record, so writing through them fills it before the dialog
        // opens.
        std::vector<DialogText> texts = fields->Texts();
        for (const DialogText& t : texts) *t.text = "1";
        // A bare "1" would not do as an axis maximum, which needs its unit, and Return would then
        // be refused.
        if (auto* axis = dynamic_cast<AxisFields*>(fields.get()))
          axis->maxText = axis->axis == Axis::Time ? "100 s" : "1 V";
        const DialogText& first = texts[0].maxLength > 0 ? texts[0] : texts[1];
        bool closedByKey = false;
        const bool result = Run(resource, *fields, [&](QDialog& d) {
          Type(d, first.id, "5");  // valid in every one of them
          QTest::keyClick(Edit(d, first.id), key);
          // Noted before Run rejects a dialog still open; otherwise an Escape that did nothing
          // would give the same false result as one that worked.
          closedByKey = !d.isVisible();
        });
        QVERIFY2(closedByKey, resource);
        QVERIFY2(result == accepted, resource);
        // Return stores the typed "5"; Escape leaves the "1" set beforehand.
        QCOMPARE(*first.text, std::string(accepted ? "5" : "1"));
      }
    }
  }
};

// Supplies main with a QApplication. The .moc file is included after it because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_MAIN(ParameterDialogsTest)
#include "qt_parameter_dialogs_test.moc"
