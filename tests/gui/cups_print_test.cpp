// Printing through a real CUPS queue: the report and the graph page on a cups-pdf printer
// that is the system's default, and a cancelled report that never reaches it.
//
// Runs only where such a queue is set up (scripts/cups_pdf.sh does it: the Debian
// packages cups and printer-driver-cups-pdf, cupsd running, a queue "PDF" made the
// default). cups-pdf writes its files into ~/PDF. Elsewhere every test is skipped.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtTest>

#include "print/abort_dialog.h"
#include "print/print_graph.h"
#include "print/qt_printing.h"
#include "print/report_page.h"
#include "ui_PIABORT.h"

using namespace marvane;

namespace {

bool CupsPdfIsTheDefault() {
  return QPrinterInfo::defaultPrinter().makeAndModel().contains("CUPS-PDF", Qt::CaseInsensitive);
}

QDir OutputFolder() { return QDir(QDir::homePath() + "/PDF"); }

QStringList Outputs() { return OutputFolder().entryList({"*.pdf"}, QDir::Files, QDir::Name); }

// The files that have appeared since before, once they stop growing.
QStringList NewOutputs(const QStringList& before) {
  QStringList added;
  for (const QString& f : Outputs())
    if (!before.contains(f)) added << f;
  return added;
}

struct Boxes : GraphPrintHost {
  int MessageBox(const std::string& text, const std::string&, std::uint16_t) override {
    texts << QString::fromStdString(text);
    return 1;
  }
  void SetWaitCursor(bool) override {}
  void SetStatusText(const std::string&) override {}
  void RepaintGraph() override {}
  QStringList texts;
};

struct Measurement {
  Measurement() {
    display = DefaultDisplaySettings();
    method = DefaultMethodRecord();
    ParseTimeRange("0", "100 s", timeAxis);
    ParsePotentialRange("-1", "1 V", potentialAxis);
    for (int k = 0; k <= 100; ++k) series.Append(DataPoint::Make(k, 0.4 * std::sin(k / 8.0)));
  }
  DisplaySettings display;
  MethodRecord method;
  AxisRange timeAxis, potentialAxis;
  PointSeries series;
  std::string report = "Peak\tTime\tHeight\tArea\r\n1\t45.7\t123.4\t2.346\r\n";
};

}  // namespace

class CupsPrintTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!CupsPdfIsTheDefault()) QSKIP("no cups-pdf queue is the default printer (scripts/cups_pdf.sh sets one up)");
  }

  void reportReachesThePrinter() {
    const QStringList before = Outputs();
    QtPrinterService printers(nullptr);
    QtPrintJobHost host(nullptr);
    QStringList boxes;
    host.setBoxHook(
        [&](const std::string& t, const std::string&, std::uint16_t) { boxes << QString::fromStdString(t); });
    Measurement m;
    PrintReport(printers, host, ReportPrintout{"Marvane", m.method, kPeakHeightMaximum, m.report, m.display});
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("; ")));
    QTRY_VERIFY_WITH_TIMEOUT(NewOutputs(before).size() == 1, 30000);
    const QString file = OutputFolder().filePath(NewOutputs(before).front());
    QVERIFY(QFileInfo(file).fileName().startsWith("FIA_report"));  // the document's title
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 1000, 10000);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
  }

  void graphPageReachesThePrinterChosen() {
    const QStringList before = Outputs();
    QtPrinterService printers(nullptr);
    printers.setDialogHook([](QPrinter& p, auto) { return p.printerName() == "PDF"; });  // OK on the default
    Boxes host;
    Measurement m;
    PrintSetup setup;
    PrintGraph(printers, host, setup,
               GraphPrintout{m.display, m.method, m.timeAxis, m.potentialAxis, m.series, "run.wvd", false});
    QVERIFY2(host.texts.isEmpty(), qPrintable(host.texts.join("; ")));
    QCOMPARE(QString::fromStdString(setup.printer.device), QString("PDF"));
    QTRY_VERIFY_WITH_TIMEOUT(NewOutputs(before).size() == 1, 30000);
    QVERIFY(NewOutputs(before).front().startsWith("Marvane"));
  }

  void aCancelledReportNeverReachesThePrinter() {
    const QStringList before = Outputs();
    QtPrinterService printers(nullptr);
    QtPrintJobHost host(nullptr);
    QStringList boxes;
    host.setBoxHook(
        [&](const std::string& t, const std::string&, std::uint16_t) { boxes << QString::fromStdString(t); });
    host.setDispatchHook([&] {
      if (AbortDialog* d = host.abortDialog()) d->ui().b102->click();
    });
    Measurement m;
    PrintReport(printers, host, ReportPrintout{"Marvane", m.method, kPeakHeightMaximum, m.report, m.display});
    QCOMPARE(boxes, QStringList{"Printing Halted"});
    QTest::qWait(5000);  // what a job would have taken to arrive
    QVERIFY(NewOutputs(before).isEmpty());
  }
};

QTEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
