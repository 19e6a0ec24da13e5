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

#include "dialog_controls.h"
#include "print/print_graph.h"
#include "print/report_page.h"
#include "print_test_support.h"
#include "printing/abort_dialog.h"
#include "printing/qt_printing.h"

using namespace marvane;
using marvane::test::Measurement;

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
    marvane::test::RecordingJobHost host;
    Measurement m;
    PrintReport(printers, host, m.Report());
    QVERIFY(host.boxes.empty());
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
    marvane::test::RecordingHost host;
    Measurement m;
    PrintSetup setup;
    PrintGraph(printers, host, setup, m.Page());
    QVERIFY(host.boxes.empty());
    QCOMPARE(QString::fromStdString(setup.printer.device), QString("PDF"));
    QTRY_VERIFY_WITH_TIMEOUT(NewOutputs(before).size() == 1, 30000);
    QVERIFY(NewOutputs(before).front().startsWith("Marvane"));
  }

  void aCancelledReportNeverReachesThePrinter() {
    const QStringList before = Outputs();
    QtPrinterService printers(nullptr);
    marvane::test::RecordingJobHost host;
    host.setDispatchHook([&] {
      if (AbortDialog* d = host.abortDialog()) Button(*d, "b102")->click();
    });
    Measurement m;
    PrintReport(printers, host, m.Report());
    QCOMPARE(host.boxes.size(), std::size_t{1});
    QCOMPARE(host.boxes[0].text, std::string("Printing Halted"));
    QTest::qWait(5000);  // what a job would have taken to arrive
    QVERIFY(NewOutputs(before).isEmpty());
  }
};

QTEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
