// Printing through a real CUPS queue: the report and the graph page on a cups-pdf printer
// that is the system's default, and a cancelled report that never reaches it.
//
// Runs only where such a queue is set up (scripts/cups_pdf.sh does it: the Debian
// packages cups and printer-driver-cups-pdf, cupsd running, a queue "PDF" made the
// default). cups-pdf writes its files into ~/PDF. Elsewhere every test is skipped.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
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

// The first page of a PDF rendered at dpi into a grey image, or a null image.
QImage RenderFirstPage(const QString& pdf, int dpi, const QString& folder) {
  const QString base = folder + "/page";
  QProcess render;
  render.start("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-gray", pdf, base});
  if (!render.waitForFinished(30000) || render.exitCode() != 0) return {};
  return QImage(base + ".pgm");
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; }

// The first dark pixel from the left along row y, from the top along column x.
int FirstDarkInRow(const QImage& image, int y) {
  for (int x = 0; x < image.width(); ++x)
    if (Dark(image, x, y)) return x;
  return -1;
}
int FirstDarkInColumn(const QImage& image, int x) {
  for (int y = 0; y < image.height(); ++y)
    if (Dark(image, x, y)) return y;
  return -1;
}

// The newest file of the output folder once it holds a whole PDF.
QString WaitForOutput(const QStringList& before) {
  if (!QTest::qWaitFor([&] { return NewOutputs(before).size() == 1; }, 30000)) return {};
  const QString file = OutputFolder().filePath(NewOutputs(before).front());
  const bool whole = QTest::qWaitFor(
      [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.size() > 1000 && f.readAll().trimmed().endsWith("%%EOF");
      },
      10000);
  return whole ? file : QString();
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

  // The page's origin is the top-left corner of the printable area, which on the PDF
  // queue is the whole sheet: the frame stands where the page settings put it, in the
  // pixels of a 300 dpi render.
  void graphFrameStandsWherePageFramePutsIt() {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
    const QStringList before = Outputs();
    QtPrinterService printers(nullptr);
    printers.setDialogHook([](QPrinter&, auto) { return true; });
    marvane::test::RecordingHost host;
    Measurement m;
    m.series = PointSeries{};  // only the frame and the header
    PrintSetup setup;
    PrintGraph(printers, host, setup, m.Page());
    QVERIFY(host.boxes.empty());
    const QString file = WaitForOutput(before);
    QVERIFY(!file.isEmpty());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    constexpr int kDpi = 300;
    const QImage page = RenderFirstPage(file, kDpi, folder.path());
    QVERIFY(!page.isNull());
    const Rect frame = PageFrame(PageSettingsOf(m.display), kDpi, kDpi);
    const int left = FirstDarkInRow(page, (frame.top + frame.bottom) / 2);
    const int top = FirstDarkInColumn(page, (frame.left + frame.right) / 2);
    QVERIFY2(std::abs(left - frame.left) <= 2,
             qPrintable(QString("left edge at %1, PageFrame at %2").arg(left).arg(frame.left)));
    QVERIFY2(std::abs(top - frame.top) <= 2,
             qPrintable(QString("top edge at %1, PageFrame at %2").arg(top).arg(frame.top)));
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
