// The "Report" dialog on the screen: its template, typing into the edits, the radio
// buttons, Remake, Print and Help, and which ways of ending it write the parameters back.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "report_dialog.h"
#include "report_test_support.h"
#include "ui_REPORT.h"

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
    Ui::REPORT& ui = dialog.ui();
    QCOMPARE(dialog.windowTitle(), QString("Report"));
    QCOMPARE(ui.widthLabel->text(), QString("Width of peak [s]:"));
    QCOMPARE(ui.cutOffLabel->text(), QString("Cut off level [%]:"));
    QCOMPARE(ui.g103->title(), QString("Peak height"));
    QCOMPARE(ui.r104->text(), QString("Maximum"));
    QCOMPARE(ui.r105->text(), QString("Calculated"));
    QCOMPARE(ui.b110->text(), QString("&Remake"));
    QCOMPARE(ui.b111->text(), QString("&Print"));
    QCOMPARE(ui.b112->text(), QString("&Help"));
    QCOMPARE(ui.close->text(), QString("&Close"));
    QVERIFY(ui.close->isDefault());
  }

  void opensWithTheValuesAndATable() {
    Window w;
    w.display.peakHeightMethod.set(981);
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    QCOMPARE(dialog.ui().e101->text(), QString("10.0"));
    QCOMPARE(dialog.ui().e102->text(), QString("10"));
    QVERIFY(!dialog.ui().r104->isChecked());
    QVERIFY(dialog.ui().r105->isChecked());
    // Calculated: the fit through (1, 0), (2, 0.15), (3, 0) has its vertex on the maximum.
    QCOMPARE(dialog.ui().e106->toPlainText(), kHeader + kRow);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void typedCutOffTakesEffectAtRemake() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(dialog.ui().e102, "13");
    QCOMPARE(dialog.logic().parameters().cutOffLevel, 13.0);
    QCOMPARE(dialog.ui().e106->toPlainText(), kHeader + kRow);
    QTest::mouseClick(dialog.ui().b110, Qt::LeftButton);
    QCOMPARE(dialog.ui().e106->toPlainText(), kHeader);
    // '0' and '-5' keep the value in force, and the edit keeps what was typed.
    Retype(dialog.ui().e102, "0");
    Retype(dialog.ui().e101, "-5");
    QCOMPARE(dialog.logic().parameters().cutOffLevel, 13.0);
    QCOMPARE(dialog.logic().parameters().peakWidth, 10.0);
    QCOMPARE(dialog.ui().e101->text(), QString("-5"));
    // A 2.5 s window reaches into the zeros on both sides: the same area.
    Retype(dialog.ui().e102, "10");
    Retype(dialog.ui().e101, "2.5");
    QCOMPARE(dialog.logic().parameters().peakWidth, 2.5);
    QTest::mouseClick(dialog.ui().b110, Qt::LeftButton);
    QCOMPARE(dialog.ui().e106->toPlainText(), kHeader + kRow);
  }

  void radioButtonsAndHandEdits() {
    Window w;
    ReportInputs inputs = w.Inputs();
    std::vector<ReportPrintRequest> printed;
    int helps = 0;
    QtReportDialog dialog(inputs, {[&](const ReportPrintRequest& r) { printed.push_back(r); }, [&] { ++helps; }});
    dialog.show();
    QTest::mouseClick(dialog.ui().r105, Qt::LeftButton);
    QVERIFY(dialog.ui().r105->isChecked());
    QVERIFY(!dialog.ui().r104->isChecked());
    QTest::mouseClick(dialog.ui().r105, Qt::LeftButton);  // clicking it again keeps it selected
    QVERIFY(dialog.ui().r105->isChecked());

    // Enter in the report box makes a new line and leaves the dialog open.
    QPlainTextEdit* box = dialog.ui().e106;
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "x");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "y");
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.ui().b111, Qt::LeftButton);
    QCOMPARE(printed.size(), std::size_t{1});
    QCOMPARE(printed[0].reportText, std::string("Peak\tTime\tHeight\tArea\r\nnumber\t[s]\t[V]\t[Vs]\r\n"
                                                "---------\t---------\t---------\t---------\r\n"
                                                "1\t2.0\t0.150\t0.1500\r\nx\r\ny"));
    QCOMPARE(printed[0].peakHeightMethod, kPeakHeightCalculated);
    QTest::mouseClick(dialog.ui().b112, Qt::LeftButton);
    QCOMPARE(helps, 1);
    QCOMPARE(dialog.ui().e106->toPlainText(), kHeader + kRow + "x\ny");
  }

  void escapeKeepsTheSettings() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(dialog.ui().e101, "2.5");
    QTest::mouseClick(dialog.ui().r105, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int{QDialog::Rejected});
    QVERIFY(w.display == DefaultDisplaySettings());
  }

  void enterInAnEditClosesAndWritesBack() {
    Window w;
    ReportInputs inputs = w.Inputs();
    QtReportDialog dialog(inputs, {});
    dialog.show();
    Retype(dialog.ui().e101, "2.5");
    Retype(dialog.ui().e102, "7");
    QTest::mouseClick(dialog.ui().r105, Qt::LeftButton);
    QTest::keyClick(dialog.ui().e102, Qt::Key_Return);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(w.display.peakWidth.ToDouble(), 2.5);
    QCOMPARE(w.display.cutOffLevel.ToDouble(), 7.0);
    QCOMPARE(w.display.peakHeightMethod.get(), std::int16_t{981});
  }
};

QTEST_MAIN(QtReportDialogTest)
#include "qt_report_dialog_test.moc"
