// The "Report" dialog on the screen: its template, typing into the edits, the radio
// buttons, Remake, Print and Help, and which ways of ending it write the parameters back.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "dialog_controls.h"
#include "report_dialog.h"
#include "report_test_support.h"

using namespace marvane;

namespace {

// The report box shows the core's lines with plain line feeds.
const QString kHeader =
    "Peak\tTime\tHeight\tArea\n"
    "number\t[s]\t[V]\t[Vs]\n"
    "---------\t---------\t---------\t---------\n";
const QString kRow = "1\t2.0\t0.150\t0.1500\n";

// The series holds a peak of 0.15 V at 2 s, gone at a cut-off of 13 %.
using Window = test::ReportWindow;

QPlainTextEdit* ReportBox(QWidget& d) { return Control<QPlainTextEdit>(d, "reportText"); }

void Retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

}  // namespace

class QtReportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void templateTexts() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    QCOMPARE(dialog.windowTitle(), QString("Report"));
    QCOMPARE(Control<QLabel>(dialog, "widthLabel")->text(), QString("Width of peak [s]:"));
    QCOMPARE(Control<QLabel>(dialog, "cutOffLabel")->text(), QString("Cut off level [%]:"));
    QCOMPARE(Control<QGroupBox>(dialog, "peakHeightGroup")->title(), QString("Peak height"));
    QCOMPARE(Radio(dialog, 104)->text(), QString("Maximum"));
    QCOMPARE(Radio(dialog, 105)->text(), QString("Calculated"));
    QCOMPARE(Button(dialog, "remakeButton")->text(), QString("&Remake"));
    QCOMPARE(Button(dialog, "printButton")->text(), QString("&Print"));
    QCOMPARE(Button(dialog, "helpButton")->text(), QString("&Help"));
    QCOMPARE(Button(dialog, "close")->text(), QString("&Close"));
    QVERIFY(Button(dialog, "close")->isDefault());
  }

  void opensWithTheValuesAndATable() {
    Window w;
    w.display.peakHeightMethod.set(981);
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    QCOMPARE(Edit(dialog, 101)->text(), QString("10.0"));
    QCOMPARE(Edit(dialog, 102)->text(), QString("10"));
    QVERIFY(!Radio(dialog, 104)->isChecked());
    QVERIFY(Radio(dialog, 105)->isChecked());
    // Calculated: the fit through (1, 0), (2, 0.15), (3, 0) has its vertex on the maximum.
    QCOMPARE(ReportBox(dialog)->toPlainText(), kHeader + kRow);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void typedCutOffTakesEffectAtRemake() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(Edit(dialog, 102), "13");
    QCOMPARE(dialog.logic().parameters().cutOffLevel, 13.0);
    QCOMPARE(ReportBox(dialog)->toPlainText(), kHeader + kRow);
    QTest::mouseClick(Button(dialog, "remakeButton"), Qt::LeftButton);
    QCOMPARE(ReportBox(dialog)->toPlainText(), kHeader);
    // '0' and '-5' keep the value in force, and the edit keeps what was typed.
    Retype(Edit(dialog, 102), "0");
    Retype(Edit(dialog, 101), "-5");
    QCOMPARE(dialog.logic().parameters().cutOffLevel, 13.0);
    QCOMPARE(dialog.logic().parameters().peakWidth, 10.0);
    QCOMPARE(Edit(dialog, 101)->text(), QString("-5"));
    // A 2.5 s window reaches into the zeros on both sides: the same area.
    Retype(Edit(dialog, 102), "10");
    Retype(Edit(dialog, 101), "2.5");
    QCOMPARE(dialog.logic().parameters().peakWidth, 2.5);
    QTest::mouseClick(Button(dialog, "remakeButton"), Qt::LeftButton);
    QCOMPARE(ReportBox(dialog)->toPlainText(), kHeader + kRow);
  }

  void radioButtonsAndHandEdits() {
    Window w;
    ReportInputs inputs = w.Inputs();
    std::vector<ReportPrintRequest> printed;
    std::vector<std::string> helps;
    QtReportDialog dialog(inputs, {[&](const ReportPrintRequest& r) { printed.push_back(r); },
                                   [&](const std::string& section) { helps.push_back(section); }});
    dialog.show();
    QTest::mouseClick(Radio(dialog, 105), Qt::LeftButton);
    QVERIFY(Radio(dialog, 105)->isChecked());
    QVERIFY(!Radio(dialog, 104)->isChecked());
    QTest::mouseClick(Radio(dialog, 105), Qt::LeftButton);  // clicking it again keeps it selected
    QVERIFY(Radio(dialog, 105)->isChecked());

    // Enter in the report box makes a new line and leaves the dialog open.
    QPlainTextEdit* box = ReportBox(dialog);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "x");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "y");
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(Button(dialog, "printButton"), Qt::LeftButton);
    QCOMPARE(printed.size(), std::size_t{1});
    QCOMPARE(printed[0].reportText, std::string("Peak\tTime\tHeight\tArea\r\nnumber\t[s]\t[V]\t[Vs]\r\n"
                                                "---------\t---------\t---------\t---------\r\n"
                                                "1\t2.0\t0.150\t0.1500\r\nx\r\ny"));
    QCOMPARE(printed[0].peakHeightMethod, kPeakHeightCalculated);
    QTest::mouseClick(Button(dialog, "helpButton"), Qt::LeftButton);
    QCOMPARE(helps, std::vector<std::string>{"report"});  // the guide at the report's section
    QCOMPARE(ReportBox(dialog)->toPlainText(), kHeader + kRow + "x\ny");
  }

  void escapeKeepsTheSettings() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(Edit(dialog, 101), "2.5");
    QTest::mouseClick(Radio(dialog, 105), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
    QVERIFY(w.display == DefaultDisplaySettings());
  }

  void enterInAnEditClosesAndWritesBack() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(Edit(dialog, 101), "2.5");
    Retype(Edit(dialog, 102), "7");
    QTest::mouseClick(Radio(dialog, 105), Qt::LeftButton);
    QTest::keyClick(Edit(dialog, 102), Qt::Key_Return);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(w.display.peakWidth.ToDouble(), 2.5);
    QCOMPARE(w.display.cutOffLevel.ToDouble(), 7.0);
    QCOMPARE(w.display.peakHeightMethod.get(), std::int16_t{981});
  }
};

QTEST_MAIN(QtReportDialogTest)
#include "qt_report_dialog_test.moc"
