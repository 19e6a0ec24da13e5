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
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/print_part.h"
#include "dialog_controls.h"
#include "print/page_document.h"
#include "print/print_graph.h"
#include "print/report_page.h"
#include "print_test_support.h"
#include "printing/abort_dialog.h"
#include "printing/qt_printing.h"
#include "results_window/control_chart_plot.h"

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

// The number of pages of a PDF, as pdfinfo tells it; 0 when it cannot.
int PageCount(const QString& pdf) {
  QProcess info;
  info.start("pdfinfo", {pdf});
  if (!info.waitForFinished(30000) || info.exitCode() != 0) return 0;
  const QRegularExpressionMatch m =
      QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption).match(info.readAllStandardOutput());
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A control chart of twelve days, the lab's limits, the eighth day rejected by 1-3s.
std::shared_ptr<ControlChart> TwelveDays() {
  auto chart = std::make_shared<ControlChart>();
  chart->ok = true;
  chart->name = "Check 1e-4";
  chart->knownConcentration = 1e-4;
  std::vector<QcPoint> qc;
  for (int day = 0; day < 12; ++day) {
    CheckPoint p;
    p.time = {1798761600 + day * 86400, 60};
    p.run = day + 1;
    p.row = 5;
    p.sequence = "day" + std::to_string(day + 1);
    p.recoveryPercent = day == 7 ? 108.0 : 100.0 + (day % 3) - 1;
    chart->points.push_back(p);
    qc.push_back({p.recoveryPercent, p.run});
  }
  chart->limits = *SetShewhartLimits(100, 2);
  chart->verdicts = ApplyWestgard(qc, chart->limits);
  return chart;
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

  // The results window's printouts on the queue: the chart with its rules in the colours
  // of the screen (the rejected point red, the centre line green), and a long table on as
  // many pages as it needs. (cups-pdf's files carry no text layer to read back; the pages'
  // layout, their numbers and the headings repeated are page_document_test's.)
  void resultsPrintoutsReachThePrinter() {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
      QSKIP("pdfinfo and pdftoppm (poppler-utils) are not installed");
    QtPrinterService system(nullptr);
    TaggedPrinters printers(system);
    marvane::test::RecordingJobHost host;
    Measurement m;
    ResultsPrintRequest chart;
    chart.title = "Control chart";
    chart.heading = "Control chart: Check 1e-4 at 1e-04\nPrinted: 2027.01.13 9:05:07\nResults store: lab\n";
    chart.chart = TwelveDays();
    chart.lines = ChartRuleLines(*chart.chart);
    PrintDocumentPages(printers, host, chart.title, ResultsDocument(chart), m.display);
    QVERIFY(host.boxes.empty());
    const QString chartFile = WaitForOutput(printers, "Control chart");
    QVERIFY(!chartFile.isEmpty());
    QCOMPARE(PageCount(chartFile), 1);
    QTemporaryDir folder;
    QProcess render;
    render.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-singlefile", chartFile, folder.path() + "/chart"});
    QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
    const QImage page(folder.path() + "/chart.ppm");
    QVERIFY(!page.isNull());
    int red = 0, green = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        red += c.red() > 160 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        green += c.green() > 90 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
      }
    QVERIFY(red > 0);
    QVERIFY(green > 0);
    if (const char* keep = std::getenv("MARVANE_KEEP_PRINTOUTS")) QFile::copy(chartFile, QString(keep) + "/chart.pdf");

    ResultsPrintRequest table;
    table.title = "Results";
    table.heading = "Results: name holds \"river\"\nPrinted: 2027.01.13 9:05:07\nResults store: lab\n150 results\n";
    const auto titles = ResultsColumnTitles();
    table.table = ResultTable{"", {titles.begin(), titles.end()}, {}, "results"};
    for (int i = 0; i < 150; ++i)
      table.table->rows.push_back({"River-" + std::to_string(i), "sample", "1.000e-04 (9.700e-05 .. 1.030e-04)",
                                   i % 7 ? "" : "below_lod, qc_reject", "Nitrate day " + std::to_string(i / 10),
                                   "fia-1", "2027-01-12T09:30:00+01:00"});
    PrintDocumentPages(printers, host, table.title, ResultsDocument(table), m.display);
    const QString tableFile = WaitForOutput(printers, "Results");
    QVERIFY(!tableFile.isEmpty());
    QVERIFY(PageCount(tableFile) >= 2);
    if (const char* keep = std::getenv("MARVANE_KEEP_PRINTOUTS")) QFile::copy(tableFile, QString(keep) + "/table.pdf");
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
