// Printing through a real CUPS queue: the report and the graph page on a cups-pdf printer
// that is the system's default, and a cancelled report that never reaches it.
//
// Runs only where such a queue is set up (scripts/cups_pdf.sh does it: the Debian
// packages cups and printer-driver-cups-pdf, cupsd running, a queue "PDF" made the
// default). cups-pdf writes its files into ~/PDF, named after the document's title; each
// document here carries a token of this run after its own title, so that the files of
// other jobs on the same queue are never taken for its own. Elsewhere every test is skipped.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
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

// A token of this test run alone: other runs and other programs print on the same queue.
QString RunToken() {
  static const QString token =
      QString("t%1x%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
  return token;
}

// The name cups-pdf gives a document's file begins with its title, each character other
// than a letter, a digit or one of "-._" made "_".
QString FileNameStart(const QString& title) {
  QString name = title;
  for (QChar& c : name)
    if (!c.isLetterOrNumber() && c != '-' && c != '.' && c != '_') c = '_';
  return name;
}

// A printer's device whose document carries a tag after its own title.
class TaggedDevice : public PrinterOutput {
 public:
  TaggedDevice(std::unique_ptr<PrinterOutput> device, const std::string& tag, std::vector<std::string>& titles)
      : device_(std::move(device)), tag_(tag), titles_(titles) {}
  std::int16_t StartDocument(const std::string& title) override {
    titles_.push_back(title);
    return device_->StartDocument(title + " " + tag_);
  }
  PageCanvas* Page() override { return device_->Page(); }
  std::int16_t EndPage() override { return device_->EndPage(); }
  std::int16_t EndDocument() override { return device_->EndDocument(); }
  void Abort() override { device_->Abort(); }

 private:
  std::unique_ptr<PrinterOutput> device_;
  std::string tag_;
  std::vector<std::string>& titles_;
};

// The system's printers, every document tagged with a token of this run and this service
// alone; titles holds the titles the program gave.
class TaggedPrinters : public PrinterService {
 public:
  explicit TaggedPrinters(QtPrinterService& printers) : printers_(printers) {
    static int made = 0;
    tag_ = QString("%1n%2").arg(RunToken()).arg(++made).toStdString();
  }
  bool AnyPrinter() override { return printers_.AnyPrinter(); }
  PrinterName DefaultPrinter() override { return printers_.DefaultPrinter(); }
  std::unique_ptr<PrinterOutput> OpenOutput(const PrinterName& printer) override {
    return Tagged(printers_.OpenOutput(printer));
  }
  std::unique_ptr<PrinterOutput> PrintDialog(PrintSetup& setup) override {
    return Tagged(printers_.PrintDialog(setup));
  }

  // The files cups-pdf has written for this service's documents titled title.
  QStringList Outputs(const std::string& title) const {
    const QString start = FileNameStart(QString::fromStdString(title + " " + tag_));
    QStringList found;
    for (const QString& f : OutputFolder().entryList({"*.pdf"}, QDir::Files, QDir::Name))
      if (f.startsWith(start)) found << f;
    return found;
  }

  std::vector<std::string> titles;

 private:
  std::unique_ptr<PrinterOutput> Tagged(std::unique_ptr<PrinterOutput> device) {
    if (!device) return nullptr;
    return std::make_unique<TaggedDevice>(std::move(device), tag_, titles);
  }
  QtPrinterService& printers_;
  std::string tag_;
};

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

// The one file of this service's documents titled title once it holds a whole PDF.
QString WaitForOutput(const TaggedPrinters& printers, const std::string& title) {
  if (!QTest::qWaitFor([&] { return printers.Outputs(title).size() == 1; }, 30000)) return {};
  const QString file = OutputFolder().filePath(printers.Outputs(title).front());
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
    QtPrinterService system(nullptr);
    TaggedPrinters printers(system);
    marvane::test::RecordingJobHost host;
    Measurement m;
    PrintReport(printers, host, m.Report());
    QVERIFY(host.boxes.empty());
    QCOMPARE(printers.titles, std::vector<std::string>{kReportDocumentTitle});
    QTRY_COMPARE_WITH_TIMEOUT(printers.Outputs(kReportDocumentTitle).size(), 1, 30000);
    const QString file = OutputFolder().filePath(printers.Outputs(kReportDocumentTitle).front());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 1000, 10000);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
  }

  void graphPageReachesThePrinterChosen() {
    QtPrinterService system(nullptr);
    system.setDialogHook([](QPrinter& p, auto) { return p.printerName() == "PDF"; });  // OK on the default
    TaggedPrinters printers(system);
    marvane::test::RecordingHost host;
    Measurement m;
    PrintSetup setup;
    PrintGraph(printers, host, setup, m.Page());
    QVERIFY(host.boxes.empty());
    QCOMPARE(QString::fromStdString(setup.printer.name), QString("PDF"));
    QCOMPARE(printers.titles, std::vector<std::string>{"Marvane"});
    QTRY_COMPARE_WITH_TIMEOUT(printers.Outputs("Marvane").size(), 1, 30000);
  }

  // The page's origin is the top-left corner of the printable area, which on the PDF
  // queue is the whole sheet: the frame stands where the page settings put it, in the
  // pixels of a 300 dpi render.
  void graphFrameStandsWherePageFramePutsIt() {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
    QtPrinterService system(nullptr);
    system.setDialogHook([](QPrinter&, auto) { return true; });
    TaggedPrinters printers(system);
    marvane::test::RecordingHost host;
    Measurement m;
    m.series = PointSeries{};  // only the frame and the header
    PrintSetup setup;
    PrintGraph(printers, host, setup, m.Page());
    QVERIFY(host.boxes.empty());
    const QString file = WaitForOutput(printers, "Marvane");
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
    QtPrinterService system(nullptr);
    TaggedPrinters printers(system);
    marvane::test::RecordingJobHost host;
    host.setDispatchHook([&] {
      if (AbortDialog* d = host.abortDialog()) Button(*d, "cancelButton")->click();
    });
    Measurement m;
    PrintReport(printers, host, m.Report());
    QCOMPARE(host.boxes.size(), std::size_t{1});
    QCOMPARE(host.boxes[0].text, std::string("Printing Halted"));
    QCOMPARE(printers.titles, std::vector<std::string>{kReportDocumentTitle});
    QTest::qWait(5000);  // what a job would have taken to arrive
    QVERIFY(printers.Outputs(kReportDocumentTitle).isEmpty());
  }
};

QTEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
