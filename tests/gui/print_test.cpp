// Printing on Qt: pages drawn with QPainter into a 300 dpi image and into PDF files,
// report jobs with their abort dialog on PDF printers, the print dialog's remembered
// choice, the page setup dialog, and the LOGFONT and QFont conversions.

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <map>
#include <optional>

#include "app/print_part.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "dialog_controls.h"
#include "draw/raster_canvas.h"
#include "print/graph_page.h"
#include "print/page_document.h"
#include "print/page_text.h"
#include "print/report_page.h"
#include "print_test_support.h"
#include "printing/abort_dialog.h"
#include "printing/log_font.h"
#include "printing/page_setup_dialog.h"
#include "printing/painter_page_canvas.h"
#include "printing/print_commands.h"
#include "printing/qt_printing.h"
#include "workspace/notices.h"

using namespace marvane;
using marvane::test::Measurement;
using marvane::test::RecordingHost;
using marvane::test::RecordingJobHost;

namespace {

// The default frame at 300 dpi.
constexpr int kLeft = 236, kTop = 118, kRight = 2126, kBottom = 2953, kYh = 354, kYm = 1535;

// A white A4 page at 300 dpi: 210 x 297 mm is 2480 x 3508 pixels, and 300 dots an inch is 11811
// dots a metre. The resolution is set before a painter opens on the image, because the canvas
// reads its pixels per inch from it. The fill is needed too: a new QImage holds undefined pixels,
// and Ink counts everything that is not white.
QImage A4At300() {
  QImage image(2480, 3508, QImage::Format_RGB32);
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(11811);
  image.fill(Qt::white);
  return image;
}

// The mask drops the alpha byte, so only the colour is compared. A pixel that antialiasing has
// tinted only slightly counts as ink as well. x and y must lie inside the image.
bool Ink(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }
bool IsColor(const QImage& image, int x, int y, QRgb c) { return (image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF); }

// Columns holding ink in rows y0 .. y1 - 1, between x0 and x1 - 1.
std::vector<int> InkColumns(const QImage& image, int x0, int x1, int y0, int y1) {
  // The columns come out in ascending order and once each, since the inner loop stops at the first
  // ink. Callers rely on that: front and back are the outer edges of the ink, and the element
  // before a found one is the nearest ink to its left. A blank area gives an empty vector, which
  // must be ruled out before front or back is used.
  std::vector<int> columns;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (Ink(image, x, y)) {
        columns.push_back(x);
        break;
      }
  return columns;
}
// The ranges are half open, as in InkColumns. Blank rows between inked ones are not counted, so
// the result is the number of rows with ink and not the height from the first to the last.
int InkRows(const QImage& image, int x0, int x1, int y0, int y1) {
  int rows = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Ink(image, x, y)) {
        ++rows;
        break;
      }
  return rows;
}

// A document on A4 pages at 300 dpi in the default print font, in the default frame, its
// wide tables split as PrintDocumentPages splits them; where the cells of its tables end.
struct PrintedDocument {
  explicit PrintedDocument(const PageDocument& source) {
    QImage measure = A4At300();
    QPainter painter(&measure);
    PainterPageCanvas canvas(painter);
    const LOGFONT font = PrinterFont(DefaultDisplaySettings().printFont, 300);
    canvas.SelectFont(font);
    const Rect frame{kLeft, kTop, kRight, kBottom};
    doc = SplitWideTables(canvas, source, frame);
    layout = LayOutDocument(canvas, doc, frame);
    for (std::size_t b = 0; b < doc.blocks.size(); ++b) {
      const auto* table = std::get_if<PageTable>(&doc.blocks[b]);
      if (!table) continue;
      const auto cellEnds = [&](const std::vector<std::string>& cells) {
        std::vector<std::int32_t> out;
        for (std::size_t c = 0; c < cells.size(); ++c)
          out.push_back(layout.columns[b][c] + canvas.TextExtent(cells[c]));
        return out;
      };
      ends[{b, kHeadings}] = cellEnds(table->headings);
      for (std::size_t r = 0; r < table->rows.size(); ++r) ends[{b, r}] = cellEnds(table->rows[r]);
    }
    for (std::size_t page = 0; page < layout.pages; ++page) {
      pages.push_back(A4At300());
      QPainter pagePainter(&pages.back());
      PainterPageCanvas pageCanvas(pagePainter);
      DrawDocumentPage(pageCanvas, doc, layout, page, frame, font);
    }
  }

  // Each cell's ink from its column's left, and a gap of white after the cell before: the
  // headings of every table, the rows of the tables without headings, and with everyRow
  // the rows of the others too. Empty when all stand so, else the first that does not.
  QString ColumnsFault(bool everyRow) const {
    const auto standsOver = [&](const PlacedPiece& piece, const std::vector<std::int32_t>& cellEnds) {
      const std::vector<int> ink =
          InkColumns(pages[piece.page], kLeft, kRight, piece.top, piece.top + piece.height - 2);
      const std::vector<std::int32_t>& lefts = layout.columns[piece.block];
      for (std::size_t c = 0; c + 1 < cellEnds.size(); ++c) {
        const auto first = std::find_if(ink.begin(), ink.end(), [&](int x) { return x >= lefts[c + 1]; });
        if (first == ink.end() || *first >= lefts[c + 1] + 20 || first == ink.begin())
          return QString("block %1: column %2 has no ink at its left %3").arg(piece.block).arg(c + 1).arg(lefts[c + 1]);
        const int before = *(first - 1);  // the last ink of the cell before
        if (before > cellEnds[c] + 2 || before >= lefts[c + 1] - 10)
          return QString("block %1: cell %2 ends at %3, next column at %4")
              .arg(piece.block)
              .arg(c)
              .arg(before)
              .arg(lefts[c + 1]);
      }
      return QString();
    };
    for (const PlacedPiece& piece : layout.pieces) {
      QString fault;
      if (piece.kind == PlacedPiece::TableHeadings) {
        fault = standsOver(piece, ends.at({piece.block, kHeadings}));
      } else if (piece.kind == PlacedPiece::TableRow &&
                 (everyRow || std::get<PageTable>(doc.blocks[piece.block]).headings.empty())) {
        // An empty cell has no ink to be found at its column: its row is passed over.
        const auto& cells = std::get<PageTable>(doc.blocks[piece.block]).rows[piece.index];
        if (std::find(cells.begin(), cells.end(), std::string()) == cells.end())
          fault = standsOver(piece, ends.at({piece.block, piece.index}));
      }
      if (!fault.isEmpty()) return fault;
    }
    return QString();
  }

  static constexpr std::size_t kHeadings = std::size_t(-1);
  PageDocument doc;
  DocumentLayout layout;
  std::vector<QImage> pages;
  std::map<std::pair<std::size_t, std::size_t>, std::vector<std::int32_t>> ends;  // (block, row or kHeadings)
};

// The content streams of a PDF file, uncompressed, and its page count.
struct Pdf {
  // Walks through the streams in file order and joins those packed with Flate. A file that cannot
  // be opened leaves content empty and pages at 0, so a check of the page count fails without
  // further handling.
  explicit Pdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    bytes = file.readAll();
    qsizetype pos = 0;
    while ((pos = bytes.indexOf(">>\nstream\n", pos)) >= 0) {
      // The marker searched for is 10 bytes long, so the data begins at pos + 10. The dictionary
      // that tells how the data is packed stands before it, between the last " obj" and the
      // marker.
      const qsizetype start = pos + 10, end = bytes.indexOf("endstream", start);
      if (end < 0) break;
      const qsizetype object = bytes.lastIndexOf(" obj", pos);
      if (bytes.mid(object, pos - object).contains("/FlateDecode")) {
        // qUncompress expects four bytes with the unpacked length, highest byte first, ahead of
        // the zlib data, which a PDF stream does not have. Setting the second byte to 0x10 makes
        // the length 0x00100000.
        QByteArray sized(4, '\0');
        sized[1] = 0x10;  // a first guess of 1 MiB; qUncompress grows it as needed
        sized.append(bytes.mid(start, end - start));
        content += qUncompress(sized);
      }
      // Continues behind the 9 letters of "endstream", so that packed bytes are not searched for
      // the next marker.
      pos = end + 9;
    }
    // Latin-1 turns each byte into one character, so the binary parts of the file do no harm to
    // the search. The first /Count found is taken, and without one the page count is 0.
    const auto m = QRegularExpression("/Count (\\d+)").match(QString::fromLatin1(bytes));
    pages = m.hasMatch() ? m.captured(1).toInt() : 0;
  }
  // The start of every text written: x and y (the baseline) in device pixels.
  std::vector<std::pair<double, double>> TextStarts() const {
    std::vector<std::pair<double, double>> starts;
    // Matches the move that follows a text matrix. The matrix turns the y axis over, so y is
    // written negative and its sign is changed back: "Tm\n299 -455 Td" gives the start (299, 455),
    // measured downwards like the rows of the image.
    const QRegularExpression re("Tm\\n([-\\d.]+) ([-\\d.]+) Td");
    for (auto it = re.globalMatch(QString::fromLatin1(content)); it.hasNext();) {
      const auto m = it.next();
      starts.emplace_back(m.captured(1).toDouble(), -m.captured(2).toDouble());
    }
    return starts;
  }
  QByteArray bytes, content;
  int pages = 0;
};

std::unique_ptr<QPrinter> PdfPrinter(const QString& file) {
  // At 300 dpi on A4 the page has the same pixel grid as A4At300 draws on, so the frame constants
  // and the text metrics hold for PDF output too.
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(file);
  p->setResolution(300);
  p->setPageSize(QPageSize(QPageSize::A4));
  return p;
}

// Printers that write PDF files into a folder, one file per printer name.
class PdfPrinters : public QtPrinterService {
 public:
  // The base class is given a null pointer, and the three overrides below supply the names, the
  // default and the printers. The folder is not created here; a test can pass one that does not
  // exist to get a printer that fails.
  PdfPrinters(QString folder, QStringList names, QString defaultName)
      : QtPrinterService(nullptr),
        folder_(std::move(folder)),
        names_(std::move(names)),
        default_(std::move(defaultName)) {}
  QString FileOf(const QString& name) const { return folder_ + "/" + name + ".pdf"; }

 protected:
  QStringList PrinterNames() override { return names_; }
  QString DefaultPrinterName() override { return default_; }
  std::unique_ptr<QPrinter> MakePrinter(const QString& name) override {
    // An unknown name gives no printer. With an empty name list this is true of the default as
    // well, which is how the tests act out a machine without printers.
    if (!names_.contains(name)) return nullptr;
    return PdfPrinter(FileOf(name));
  }

 private:
  QString folder_;
  QStringList names_;
  QString default_;
};

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  // --- Pages on an image ------------------------------------------------------------

  void graphPageOnAnImageAt300Dpi() {
    // Text in blue and lines in red let the checks below tell by colour which of the two settings
    // reached which part of the page.
    Measurement m;
    m.display.printTextColor = COLORREF::Rgb(0, 0, 255);
    m.display.printLineColor = COLORREF::Rgb(255, 0, 0);
    QImage image = A4At300();
    {
      // The block ends the painter before the image is examined.
      QPainter painter(&image);
      PainterPageCanvas canvas(painter);
      QCOMPARE(canvas.PixelsPerInchY(), 300);
      // With false the whole page is drawn: frame, title, header lines and graph. The selection,
      // checked further down in PDF, leaves out frame and text.
      DrawGraphPage(canvas, m.Page(), false);
    }
    // The frame: columns kLeft and kRight - 1, rows kTop and kBottom - 1.
    for (int y : {kTop, 700, kBottom - 1}) QVERIFY(Ink(image, kLeft, y) && Ink(image, kRight - 1, y));
    for (int x : {kLeft, 1000, kRight - 1}) QVERIFY(Ink(image, x, kTop) && Ink(image, x, kBottom - 1));
    // The right and bottom edges of a rectangle are exclusive: the frame's last column is 2125 and
    // its last row 2952, so column 2126 and row 2953 must be white at places without a tick.
    QVERIFY(!Ink(image, kLeft - 1, 700) && !Ink(image, kRight, 700) && !Ink(image, 1000, kTop - 1) &&
            !Ink(image, 1000, kBottom));
    // Title band and graph area dividers, the potential zero line at 2244.
    for (int y : {kYh, kYm, 2244}) QVERIFY(Ink(image, 1000, y) && !Ink(image, 1000, y - 1) && !Ink(image, 1000, y + 1));
    // Tick marks from the right edge: x_i = 2126 - 189 i, 11 pixels long.
    QVERIFY(Ink(image, 1937, kYm + 10) && !Ink(image, 1937, kYm + 11) && !Ink(image, 1938, kYm + 5));

    // The title centred in the band.
    const std::vector<int> title = InkColumns(image, kLeft + 1, kRight - 1, kTop + 1, kYh);
    QVERIFY(!title.empty());
    // The middle of the frame is (236 + 2126) / 2 = 1181. Four pixels are allowed because ink does
    // not fill a text's extent evenly at both ends.
    QVERIFY(std::abs((title.front() + title.back()) / 2 - (kLeft + kRight) / 2) <= 4);
    // The band is 354 - 118 = 236 pixels high, so a centred line of 36 starts 100 below its top,
    // at row 218. The 59 rows tested, 119 to 177, must therefore be blank; a title set at the top
    // of the band would put ink there.
    QVERIFY(InkRows(image, kLeft + 1, kRight - 1, kTop + 1, kTop + 60) == 0);  // vertically centred: 36 high in 236

    // Header lines at 118 + Round(61.63 (i + 5)) from x = 299, 36 pixels high; lines 5 to
    // 10 (comments) are empty here.
    const int ys[16] = {426, 488, 549, 611, 673, 734, 796, 858, 919, 981, 1042, 1104, 1166, 1227, 1289, 1351};
    // The first line, i = 0, is at 118 + Round(308.15) = 426, the last, i = 15, at 118 +
    // Round(1232.6) = 1351. Empty comment lines keep their place, so the lines after them do not
    // move up.
    for (int i = 0; i < 16; ++i) {
      const bool empty = i >= 5 && i <= 10;
      const int rows = InkRows(image, kLeft + 1, kRight - 1, ys[i], ys[i] + 36);
      QVERIFY2(empty ? rows == 0 : rows > 10, qPrintable(QString("line %1: %2 rows").arg(i).arg(rows)));
      if (!empty) {
        const std::vector<int> columns = InkColumns(image, kLeft + 1, kRight - 1, ys[i], ys[i] + 36);
        // A letter's ink may start a little right of the position it is written at, so up to 8
        // pixels beyond 299 are accepted but none before it.
        QVERIFY2(columns.front() >= 299 && columns.front() <= 299 + 8, qPrintable(QString::number(columns.front())));
      }
    }
    QCOMPARE(InkRows(image, kLeft + 1, kRight - 1, 1351 + 40, kYm), 0);  // nothing between the block and the graph
    // Thin strokes are blended with the white paper, so pure blue may not occur in a letter. One
    // clearly blue pixel in the first header line is enough, and both loops stop at it.
    bool blue = false;
    for (int x = 299; x < 800 && !blue; ++x)
      for (int y = 426; y < 462 && !blue; ++y) blue = qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 100;
    QVERIFY(blue);

    // The curve at 0.5 V: 2953 - Round(1.5 * 708.75) = 1890, in the line colour.
    for (int x : {kLeft + 1, 700, 1500, kRight - 2}) QVERIFY(IsColor(image, x, 1890, qRgb(255, 0, 0)));
    // White or other colours directly above and below show that the curve is one pixel thick. As a
    // cross-check of its row, half a volt is 0.5 * 708.75 = 354 pixels, and 2244 - 354 = 1890.
    QVERIFY(!IsColor(image, 1000, 1889, qRgb(255, 0, 0)) && !IsColor(image, 1000, 1891, qRgb(255, 0, 0)));
    // Nothing outside the frame but the ticks on its right and bottom edges.
    QCOMPARE(InkRows(image, 0, kLeft, 0, image.height()), 0);
    QCOMPARE(InkRows(image, 0, image.width(), kBottom + 1, image.height()), 0);
  }

  void reportPageLinesUpOnTheTabStops() {
    Measurement m;
    m.report += std::string(200, 'M') + "\r\n";
    QImage image = A4At300();
    TextMetrics metrics;
    std::int32_t numberWidth = 0, dateWidth = 0;
    {
      QPainter painter(&image);
      PainterPageCanvas canvas(painter);
      // The print font's height is in hundredths of an inch: 12 of them at 300 dpi are 36 pixels.
      // The widths measured with this font are what the ink is compared with below, so it has to
      // be selected before the metrics are taken.
      const LOGFONT font = PrinterFont(m.display.printFont, 300);
      canvas.SelectFont(font);
      metrics = canvas.GetTextMetrics();
      numberWidth = canvas.TextExtent("number");
      dateWidth = canvas.TextExtent("Date & time:  1996.03.07   9:05:07");
      const std::string text = ReportPageText(m.Report());
      DrawPageText(canvas, SplitLines(text), 0, Rect{kLeft, kTop, kRight, kBottom}, font, kReportTabChars);
    }
    QVERIFY(std::abs(metrics.height - 36) <= 1);  // the cell height asked for
    // The 10 matches kReportTabChars, which the drawing is given; a change to that constant must
    // be followed here.
    const int h = metrics.height, tab = 10 * metrics.averageCharWidth;
    const auto band = [&](int line) { return std::pair{kTop + line * h, kTop + (line + 1) * h}; };

    // Line 2: "Date && time:" prints with one ampersand.
    auto [d0, d1] = band(2);
    std::vector<int> columns = InkColumns(image, kLeft, kRight, d0, d1);
    QVERIFY(!columns.empty());
    // dateWidth was measured with a single ampersand. If both were printed, the ink would end a
    // whole character further right and break the upper limit of 2 pixels.
    QVERIFY2(columns.back() <= kLeft + dateWidth + 2 && columns.back() >= kLeft + dateWidth - metrics.averageCharWidth,
             qPrintable(QString("%1 against %2").arg(columns.back()).arg(kLeft + dateWidth)));

    // Line 8, "number [s] [mV] [mVs]": each field starts just after its tab stop.
    auto [y0, y1] = band(8);
    columns = InkColumns(image, kLeft, kRight, y0, y1);
    QVERIFY(!columns.empty());
    QVERIFY(columns.front() < kLeft + metrics.averageCharWidth);
    for (int stop = 1; stop <= 3; ++stop) {
      const int at = kLeft + stop * tab;
      // The search starts one pixel before the stop, so ink that sticks out to the left of it is
      // found and then fails the test for *first >= at.
      const auto first = std::find_if(columns.begin(), columns.end(), [&](int x) { return x >= at - 1; });
      QVERIFY(first != columns.end());
      QVERIFY2(*first >= at && *first < at + metrics.averageCharWidth,
               qPrintable(QString("stop %1 at %2, ink from %3").arg(stop).arg(at).arg(*first)));
      // There is an element before first, because the line's ink begins within one average width
      // of the frame's left edge, well before the first stop. The gap of at least half a character
      // shows that the field before ends short of the stop.
      const int before = *(first - 1);
      QVERIFY2(before < at - metrics.averageCharWidth / 2, qPrintable(QString::number(before)));
    }
    QVERIFY(*std::find_if(columns.begin(), columns.end(), [&](int x) { return x > kLeft + numberWidth + 2; }) >=
            kLeft + tab);

    // The long line is cut at the right edge of the frame.
    auto [m0, m1] = band(11);
    // Looks as far as the paper's edge and not the frame's, so that ink running over the frame
    // would be seen. The lower limit below makes sure that the line does reach the edge.
    columns = InkColumns(image, kLeft, image.width(), m0, m1);
    QVERIFY(!columns.empty());
    QVERIFY(columns.back() <= kRight - 1 && columns.back() >= kRight - 1 - metrics.averageCharWidth * 2);
  }

  void calibrationDocumentHeadingsStandWholeOverTheirColumns() {
    // Standards in triples, a sample, blanks first and a check after the highest
    // standard: the fit's lines, the standards, samples and every quality table but the
    // warnings' go on paper.
    Calibration calibration = NewCalibration();
    calibration.entries.push_back(
        CalibrationEntry{"b.wvd", {}, CalibrationRole::Blank, 0, "", {10.0, 11.0}, 0, {}, {}, {}});
    for (const auto& [c, h] : {std::pair{1e-5, 100.0}, {1e-4, 159.0}, {1e-3, 218.2}})
      calibration.entries.push_back(
          CalibrationEntry{"std.wvd", {}, CalibrationRole::Standard, c, "", {h, h + 0.4, h - 0.3}, 0, {}, {}, {}});
    calibration.entries.push_back(
        CalibrationEntry{"c.wvd", {}, CalibrationRole::Check, 1e-4, "QC", {161.0, 159.0}, 0, {}, {}, {}});
    calibration.entries.push_back(
        CalibrationEntry{"s.wvd", {}, CalibrationRole::Sample, 0, "river", {180.0}, 0, {}, {}, {}});
    const CalibrationResult result = FitCalibration(calibration);
    QVERIFY(result.ok);
    std::vector<ResultTable> tables{CalibrationFitTable(calibration, result)};
    for (const ResultTable& t : CalibrationAndQualityTables(calibration, result)) tables.push_back(t);
    const CalibrationPrintRequest request{
        "Calibration", "", "Calibration: n.cal\n", "Peaks taken with ...\n", tables, &calibration, &result};
    const PrintedDocument printed(CalibrationDocument(request));
    const PageDocument& doc = printed.doc;
    const DocumentLayout& layout = printed.layout;
    QCOMPARE(doc.blocks.size(), tables.size() + 2);
    if (const char* keep = std::getenv("MARVANE_KEEP_PAGE")) printed.pages[0].save(keep);
    std::vector<std::size_t> headed;
    for (const PlacedPiece& piece : layout.pieces)
      if (piece.kind == PlacedPiece::TableHeadings) headed.push_back(piece.block);
    const QString fault = printed.ColumnsFault(false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The fit has no headings; the standards, samples, slope check, lack of fit, checks and
    // carry-over have, the quality's settings not.
    QCOMPARE(std::get<PageTable>(doc.blocks[1]).rows.size(), std::size_t{5});
    QCOMPARE(headed, (std::vector<std::size_t>{2, 3, 5, 6, 7, 8}));
    QCOMPARE(std::get<PageTable>(doc.blocks[7]).headings[0], std::string("Check"));
    QCOMPARE(std::get<PageTable>(doc.blocks[8]).headings[0], std::string("Entry"));
    // The plot after the tables: ink of its frame's left edge.
    const PlacedPiece& plot = layout.pieces.back();
    QCOMPARE(plot.kind, PlacedPiece::Picture);
    QVERIFY(InkRows(printed.pages[plot.page], kLeft + 3 * 56, kLeft + 3 * 56 + 1, plot.top, plot.top + plot.height) >
            plot.height / 2);
  }

  void sequenceResultsPrintInMeasuredColumnsWithinTheFrame() {
    // Seven rows with every column of results.csv, the numbers as long as they come and
    // flags that make their column wide: the twelve columns are wider than the frame.
    Calibration calibration = NewCalibration();
    for (const auto& [c, h] : {std::pair{1e-5, 100.0}, {1e-4, 159.0}, {1e-3, 218.2}, {1e-2, 276.9}}) {
      CalibrationEntry entry;
      entry.filePath = "std.wvd";
      entry.concentration = c;
      entry.heights = {h, h + 0.4};
      calibration.entries.push_back(entry);
    }
    const CalibrationResult fit = FitCalibration(calibration);
    QVERIFY(fit.ok);
    ResultsView results;
    results.heading = {"Results of the sequence (7 rows)",
                       "Slope\t58.973 mV/decade\tr2\t0.99998\tLOD\t1.2346e-06 mol/L",
                       "Slope check\t99.682 % of 59.16 mV/decade\tpass (95 to 105 %)",
                       "Lack of fit\tF 0.51234\tp 0.60123",
                       "Checks pass within +/- 5 %",
                       "Warning: peaks 2-3 of Std 4 differ from the first by more than 2 %"};
    results.table.title = "Results";
    for (const SequenceResultColumn& column : kSequenceResultColumns)
      results.table.headings.push_back(ResultColumnTitle(column, "mol/L"));
    const char* const names[] = {"Std 1", "Std 2", "Std 3", "Std 4", "Check", "River, upstream", "Well"};
    for (int r = 0; r < 7; ++r)
      results.table.rows.push_back({names[r],
                                    r < 4    ? "standard"
                                    : r == 4 ? "check"
                                             : "sample",
                                    std::to_string(r + 1), "3", "159.37", "1.0013e-05", r > 4 ? "2.1234e-07" : "-",
                                    r > 4 ? "0.71234" : "-", r > 4 ? "2.9876e-05" : "-", r > 4 ? "3.0123e-05" : "-",
                                    r == 4 ? "101.23" : "-", r == 3 ? "peaks_differ;carry_over;slope_fail" : "-"});
    const SequencePrintRequest request{"Results of the sequence", "Sequence: river.csv\nPrinted: 2027.01.03 9:05:07\n",
                                       results, &calibration, &fit};
    const PrintedDocument printed(SequenceDocument(request));
    if (const char* keep = std::getenv("MARVANE_KEEP_PAGE")) printed.pages[0].save(keep);
    const QString fault = printed.ColumnsFault(true);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The results table went on paper in parts, each beginning with the names.
    std::vector<const PageTable*> parts;
    for (const PageBlock& block : printed.doc.blocks)
      if (const auto* table = std::get_if<PageTable>(&block); table && !table->headings.empty()) parts.push_back(table);
    QVERIFY(parts.size() >= 2);
    std::size_t columns = 0;
    for (const PageTable* part : parts) {
      QCOMPARE(part->headings.front(), std::string("Name"));
      QCOMPARE(part->rows[5].front(), std::string("River, upstream"));
      columns += part->headings.size() - 1;
    }
    QCOMPARE(columns + 1, kSequenceResultColumns.size());
    QCOMPARE(parts.back()->headings.back(), std::string("Flags"));
    QCOMPARE(parts.back()->rows[3].back(), std::string("peaks_differ;carry_over;slope_fail"));
    // The fit's lines: their values in measured columns, a table without headings.
    const auto* fitLines = std::get_if<PageTable>(&printed.doc.blocks[2]);
    QVERIFY(fitLines && fitLines->headings.empty());
    QCOMPARE(fitLines->rows[0],
             (std::vector<std::string>{"Slope", "58.973 mV/decade", "r2", "0.99998", "LOD", "1.2346e-06 mol/L"}));
    // Nothing reaches past the frame's right edge on any page.
    for (std::size_t page = 0; page < printed.pages.size(); ++page)
      QVERIFY(InkColumns(printed.pages[page], kRight, printed.pages[page].width(), 0, printed.pages[page].height())
                  .empty());
    QCOMPARE(printed.layout.pieces.back().kind, PlacedPiece::Picture);
  }

  void painterCanvasKeepsTheCanvasPixelRules() {
    // The same lines, rectangles and clips on the painter canvas and the raster canvas.
    const auto scene = [](Canvas& c) {
      // Both canvases run the same calls, so an expected picture need not be written down.
      c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
      c.Rectangle(Rect{10, 10, 60, 40}, COLORREF::Rgb(0, 200, 0));
      c.Rectangle(Rect{120, 80, 70, 50}, COLORREF::Rgb(0, 0, 200));  // ends reversed
      c.MoveTo({5, 60});
      c.LineTo({95, 60});  // to, not including, column 95
      // Starts at the corner (95, 60), which the line before left out, and so draws that pixel
      // itself.
      c.LineTo({95, 90});
      c.SetPen(Pen{PS_NULL, COLORREF::Rgb(0, 0, 0)});
      c.Rectangle(Rect{80, 5, 100, 25}, COLORREF::Rgb(200, 0, 0));  // the inside alone
      c.SetPen(Pen::Solid(COLORREF::Rgb(255, 0, 0)));
      // Of the red line in row 70 only columns 20 to 39 may show.
      c.SetClip(Rect{20, 65, 40, 75});
      c.MoveTo({0, 70});
      c.LineTo({150, 70});
      // A clip without width must hide what is drawn and not be taken for having no clip.
      c.SetClip(Rect{30, 30, 30, 50});  // empty: nothing shows
      c.MoveTo({0, 35});
      c.LineTo({150, 35});
      // Without this the empty clip would still be in force and the inversion of the corner would
      // not show.
      c.ClearClip();
      c.InvertRect(Rect{0, 0, 5, 5});
    };
    QImage image(150, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      PainterPageCanvas canvas(painter);
      scene(canvas);
    }
    RasterCanvas raster(150, 100);
    scene(raster);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 150; ++x) {
        const COLORREF c = raster.PixelAt(x, y);
        // Each differing pixel counts 1, with no tolerance for colour. Pixels the scene does not
        // touch are compared too, so both canvases must start out white and have the same size.
        differing += !IsColor(image, x, y, qRgb(c.red(), c.green(), c.blue()));
      }
    QCOMPARE(differing, 0);
  }

  // --- Pages into PDF ---------------------------------------------------------------

  void graphPageIntoAPdfFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("graph.pdf");
    Measurement m;
    QtPrinterOutput device(PdfPrinter(file));
    QCOMPARE(device.StartDocument(kPrintTitle) > 0, true);
    PageCanvas* page = device.Page();
    QVERIFY(page);
    QCOMPARE(page->PixelsPerInchX(), 300);
    QCOMPARE(page->Width(), device.printer().width());  // the printable area, not the paper
    DrawGraphPage(*page, m.Page(), false);
    QVERIFY(!QFile::exists(file));  // nothing reaches the printer before the end
    QVERIFY(device.EndPage() >= 0);
    QVERIFY(device.EndDocument() >= 0);
    const Pdf pdf(file);
    QCOMPARE(pdf.pages, 1);
    // The frame as drawn: columns 236 .. 2125, rows 118 .. 2952.
    QVERIFY(pdf.content.contains("236 118 1889 2834 re"));
    QVERIFY(pdf.content.contains("236 354 m\n2126 354 l"));               // title band
    QVERIFY(pdf.content.contains("236 1535 m\n2126 1535 l"));             // graph area
    QVERIFY(pdf.content.contains("236 2244 m\n2126 2244 l"));             // potential zero
    QVERIFY(pdf.content.contains("236 1890 m\n255 1890 l\n274 1890 l"));  // curve: 18.9 pixels a second
    // The header lines start at x 299, their tops at the rows of the block.
    const auto starts = pdf.TextStarts();
    int header = 0;
    for (auto [x, y] : starts) header += std::abs(x - 299) < 0.5 && y > 426 && y < 1351 + 36;
    QCOMPARE(header, 10);  // 16 lines, the six empty comment lines write nothing
  }

  void reportJobWithItsAbortDialogIntoAPdfPrinter() {
    QTemporaryDir dir;
    PdfPrinters printers(dir.path(), {"PDF", "Other"}, "PDF");
    RecordingJobHost host;
    std::vector<marvane::test::Box>& boxes = host.boxes;
    bool sawDialog = false, sawRunning = false;
    // Called while the job runs, which is the only time the dialog can be seen, since it is gone
    // when PrintReport returns. Each call overwrites both flags, so they tell the state at the
    // last one.
    host.setDispatchHook([&] {
      AbortDialog* d = host.abortDialog();
      sawDialog = d && d->isVisible() && d->windowTitle() == "Report printing" &&
                  Control<QLabel>(*d, "progressLabel")->text() == "Printing in progress..." &&
                  Button(*d, "cancelButton")->text() == "&Cancel";
      sawRunning = ReportPrintRunning();
    });
    Measurement m;
    for (int k = 1; k <= 150; ++k) m.report += std::to_string(k) + "\t45.7\t123.4\t2.346\r\n";
    PrintReport(printers, host, m.Report());
    QVERIFY(sawDialog);
    QVERIFY(sawRunning);
    QVERIFY(!ReportPrintRunning());
    QVERIFY(!host.abortDialog());
    QVERIFY(boxes.empty());
    QVERIFY(!QFile::exists(printers.FileOf("Other")));
    // Nothing from this image is checked. It only provides the metrics of the same font at the
    // same resolution as the PDF printer.
    QImage probe = A4At300();
    QPainter painter(&probe);
    PainterPageCanvas canvas(painter);
    canvas.SelectFont(PrinterFont(m.display.printFont, 300));
    const TextMetrics metrics = canvas.GetTextMetrics();
    // 161 lines (7 of the header, 4 of the table's head and first row, 150 rows), as many
    // whole lines on a page as the frame's 2835 pixels hold.
    const int perPage = (kBottom - kTop) / metrics.height;
    const Pdf pdf(printers.FileOf("PDF"));
    // Division rounded up. With a line height of 36 a page holds 2835 / 36 = 78 lines, and (161 +
    // 77) / 78 gives 3 pages.
    QCOMPARE(pdf.pages, (161 + perPage - 1) / perPage);
    QVERIFY(pdf.pages >= 2);
    // The table's columns on the stops of 10 average widths from the frame's left.
    const int tab = 10 * metrics.averageCharWidth;
    int onStops = 0;
    // The fourth field of a row follows three tabs and so starts at the third stop. Text is placed
    // exactly on the stop, unlike its ink, so half a pixel of tolerance is enough.
    for (auto [x, y] : pdf.TextStarts()) onStops += std::abs(x - (kLeft + 3 * tab)) < 0.5;
    QVERIFY2(onStops >= 150, qPrintable(QString::number(onStops)));  // every row's area
  }

  void cancelInTheAbortDialogPrintsNothing() {
    for (bool byKey : {false, true}) {
      QTemporaryDir dir;
      PdfPrinters printers(dir.path(), {"PDF"}, "PDF");
      RecordingJobHost host;
      std::vector<marvane::test::Box>& boxes = host.boxes;
      int dispatches = 0;
      bool stayedOpen = true;
      host.setDispatchHook([&] {
        // Cancels during the third call. The count is still 3 after the job, which shows that it
        // stops at the next chance and does not go on dispatching.
        if (++dispatches != 3) return;
        AbortDialog* d = host.abortDialog();
        if (byKey) {
          QTest::keyClick(d, Qt::Key_Escape);
        } else {
          Button(*d, "cancelButton")->click();
        }
        stayedOpen = d->isVisible();  // the dialog waits for the job to close it
      });
      Measurement m;
      PrintReport(printers, host, m.Report());
      QCOMPARE(dispatches, 3);
      QVERIFY(stayedOpen);
      QCOMPARE(boxes.size(), std::size_t{1});
      QCOMPARE(boxes[0].text, std::string("Printing Halted"));
      QCOMPARE(boxes[0].caption, std::string("Error"));
      QCOMPARE(boxes[0].style, std::uint16_t{0x10});
      QVERIFY(!host.abortDialog());
      // The file is written only when the document ends, so a halted job leaves none behind.
      QVERIFY(!QFile::exists(printers.FileOf("PDF")));
    }
  }

  void noPrinterAndAFailingPrinterAreReported() {
    QTemporaryDir dir;
    Measurement m;
    {
      PdfPrinters none(dir.path(), {}, "");
      RecordingJobHost host;
      std::vector<marvane::test::Box>& boxes = host.boxes;
      PrintReport(none, host, m.Report());
      QCOMPARE(boxes.size(), std::size_t{1});
      QCOMPARE(boxes[0].text, std::string(kNoPrinterText));
      QVERIFY(!host.abortDialog());
    }
    {
      // The printer has a valid name and is made, but its file cannot be created in a folder that
      // does not exist. The failure therefore comes from the job and not from the lack of a
      // printer.
      PdfPrinters broken(dir.path() + "/missing/folder", {"PDF"}, "PDF");
      RecordingJobHost host;
      std::vector<marvane::test::Box>& boxes = host.boxes;
      PrintReport(broken, host, m.Report());
      QCOMPARE(boxes.size(), std::size_t{1});
      QCOMPARE(boxes[0].text, std::string("General Printer Error"));
    }
    {
      PdfPrinters none(dir.path(), {}, "");
      RecordingHost host;
      PrintSetup setup;
      int dialogs = 0;
      // The hook would accept the dialog if asked. The count of 0 shows that the missing printer
      // is reported before a dialog opens.
      none.setDialogHook([&](QPrinter&, auto) { return ++dialogs > 0; });
      PrintGraph(none, host, setup, m.Page());
      QCOMPARE(dialogs, 0);
      QCOMPARE(host.boxes.size(), std::size_t{1});
      QCOMPARE(host.boxes[0].text, std::string(kNoPrinterText));
    }
  }

  // --- The print dialog -------------------------------------------------------------

  void printDialogOptionsFollowTheFlags() {
    QCOMPARE(kPrintDialogFlags, 0x00100108u);
    const auto options = PrintDialogOptionsOf(kPrintDialogFlags);
    QVERIFY(options.testFlag(QAbstractPrintDialog::PrintSelection));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintToFile));
    const auto all = PrintDialogOptionsOf(PD_RETURNDC);
    QVERIFY(all.testFlag(QAbstractPrintDialog::PrintPageRange) && all.testFlag(QAbstractPrintDialog::PrintToFile));
    QVERIFY(!PrintDialogOptionsOf(PD_NOSELECTION).testFlag(QAbstractPrintDialog::PrintSelection));
  }

  void thePrinterChosenLastIsOfferedAgain() {
    QTemporaryDir dir;
    PdfPrinters printers(dir.path(), {"PDF", "Other"}, "PDF");
    RecordingHost host;
    Measurement m;
    PrintSetup setup;
    QString offered;
    printers.setDialogHook([&](QPrinter& p, QAbstractPrintDialog::PrintDialogOptions options) {
      offered = p.outputFileName();
      if (!options.testFlag(QAbstractPrintDialog::PrintSelection)) return false;
      return true;
    });
    PrintGraph(printers, host, setup, m.Page());
    QCOMPARE(offered, printers.FileOf("PDF"));  // the default first
    QCOMPARE(host.log, (QStringList{"wait", "status:  Printing", "repaint", "status:  Printed 1 page", "arrow"}));
    QVERIFY(setup.chosen);
    QCOMPARE(Pdf(printers.FileOf("PDF")).pages, 1);

    // Choosing the other printer, landscape, two copies and the range Selection...
    setup.printer.name = "Other";
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setPageOrientation(QPageLayout::Landscape);
    chosen.setCopyCount(2);
    chosen.setPageSize(QPageSize(QPageSize::A5));
    chosen.setPrintRange(QPrinter::Selection);
    TakePrintSetup(chosen, setup);
    setup.printer.name = "Other";
    QVERIFY(setup.selection);
    // ...is what the next dialog shows.
    printers.setDialogHook([&](QPrinter& p, auto) {
      offered = p.outputFileName();
      [&] {
        QCOMPARE(p.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(p.copyCount(), 2);
        QCOMPARE(p.pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(p.printRange(), QPrinter::Selection);
      }();
      return true;
    });
    PrintGraph(printers, host, setup, m.Page());
    QCOMPARE(offered, printers.FileOf("Other"));
    const Pdf curveOnly(printers.FileOf("Other"));
    QCOMPARE(curveOnly.pages, 1);
    QVERIFY(!curveOnly.content.contains(" re\n"));  // Selection: no frame
    QVERIFY(curveOnly.TextStarts().empty());        // and no text

    // Cancel prints nothing and keeps the choice.
    const PrintSetup before = setup;
    host.log.clear();
    printers.setDialogHook([](QPrinter&, auto) { return false; });
    PrintGraph(printers, host, setup, m.Page());
    QVERIFY(setup == before);
    QVERIFY(host.log.isEmpty());
  }

  // --- Page setup -------------------------------------------------------------------

  void pageSetupShowsTheSettingsAndOkTakesTheEdits() {
    PageSettings page = PageSettingsOf(DefaultDisplaySettings());
    // The dialog edits a copy of the settings and writes to page only when OK goes through. Fields
    // 101 to 104 are frame width, frame height, left margin and top margin.
    PageSetupDialog dialog(page);
    QCOMPARE(dialog.windowTitle(), QString("Page setup"));
    QCOMPARE(Edit(dialog, 101)->text(), QString("16.0"));
    QCOMPARE(Edit(dialog, 102)->text(), QString("24.0"));
    QCOMPARE(Edit(dialog, 103)->text(), QString("2.0"));
    QCOMPARE(Edit(dialog, 104)->text(), QString("1.0"));
    QCOMPARE(Edit(dialog, 101)->maxLength(), 20);
    QCOMPARE(Button(dialog, "fontButton")->text(), QString("&Select font"));
    QCOMPARE(Button(dialog, "lineColorButton")->text(), QString("&Line color"));
    Edit(dialog, 101)->setText("0.5");  // below 1: the width stays
    Edit(dialog, 102)->setText("20");
    Edit(dialog, 103)->setText("x");  // not a number: margin 0
    Edit(dialog, 104)->setText("-1.5");
    int warnings = 0;  // a negative margin is beyond the paper: kept with OK in the warning
    // Paper width and height in centimetres. By its sums the frame would fit, 16 + 0 by 20 - 1.5,
    // so the warning comes from the negative margin alone.
    dialog.setPaperHook([] { return std::optional<QSizeF>(QSizeF(20, 28)); });
    dialog.setBoxHook([&](const std::string&, const std::string&, std::uint16_t) { return ++warnings, IDOK; });
    Button(dialog, "ok")->click();
    QCOMPARE(warnings, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(page.frameWidth.ToDouble(), 16.0);
    QCOMPARE(page.frameHeight.ToDouble(), 20.0);
    QCOMPARE(page.leftMargin.ToDouble(), 0.0);
    QCOMPARE(page.topMargin.ToDouble(), -1.5);
  }

  // A frame larger than the paper is told at OK: Cancel in the box goes back to the
  // dialog with the edits as typed and nothing taken; OK keeps the settings.
  void pageSetupWarnsAboutAFrameLargerThanThePaper() {
    PageSettings page = PageSettingsOf(DefaultDisplaySettings());
    PageSetupDialog dialog(page);
    std::vector<std::string> boxes;
    // Captured by reference, so the same hook can answer Cancel first and OK later.
    int answer = IDCANCEL;
    dialog.setPaperHook([] { return std::optional<QSizeF>(QSizeF(20.3, 28.7)); });
    dialog.setBoxHook([&](const std::string& text, const std::string& caption, std::uint16_t style) {
      boxes.push_back(caption + " | " + text + " | " + std::to_string(style));
      return answer;
    });
    dialog.show();
    // 40 + 2 of left margin by 24 + 1 of top margin are the 42.0 x 25.0 cm in the warning.
    Edit(dialog, 101)->setText("40");
    Button(dialog, "ok")->click();
    QCOMPARE(boxes.size(), std::size_t{1});
    QVERIFY2(boxes[0].starts_with("Page setup | The frame with its margins, 42.0 x 25.0 cm, is larger than the "
                                  "printable area of the paper, 20.3 x 28.7 cm."),
             boxes[0].c_str());
    QVERIFY(boxes[0].ends_with(" | " + std::to_string(MB_OKCANCEL | MB_ICONEXCLAMATION)));
    QVERIFY(dialog.isVisible());
    QCOMPARE(Edit(dialog, 101)->text(), QString("40"));
    QCOMPARE(page.frameWidth.ToDouble(), 16.0);
    // Even the dialog's own copy still has the old width; only the text field keeps what was
    // typed.
    QCOMPARE(dialog.copy().frameWidth.ToDouble(), 16.0);
    answer = IDOK;
    Button(dialog, "ok")->click();
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(page.frameWidth.ToDouble(), 40.0);

    // A frame that fits asks nothing.
    PageSettings fits = PageSettingsOf(DefaultDisplaySettings());
    PageSetupDialog quiet(fits);
    quiet.setPaperHook([] { return std::optional<QSizeF>(QSizeF(20.3, 28.7)); });
    // Answers Cancel, so a warning would keep the dialog open. That it ends as Accepted shows that
    // none came: 18 x 25 cm fits on 20.3 x 28.7.
    quiet.setBoxHook([&](const std::string&, const std::string&, std::uint16_t) { return IDCANCEL; });
    Button(quiet, "ok")->click();
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(quiet.result(), int(QDialog::Accepted));
  }

  void fontAndColourTakeEffectOnlyWithOk() {
    const PageSettings original = PageSettingsOf(DefaultDisplaySettings());
    LOGFONT bold = original.printFont;
    bold.lfWeight.set(700);
    const COLORREF navy = COLORREF::Rgb(0, 0, 128), red = COLORREF::Rgb(255, 0, 0);
    bool customWhite = true;
    const auto prepare = [&](PageSetupDialog& d) {
      d.setFontHook([&](const LOGFONT& f, COLORREF c) -> std::optional<std::pair<LOGFONT, COLORREF>> {
        [&] {
          QCOMPARE(f.lfHeight.get(), std::int16_t{12});
          QVERIFY(c == COLORREF::Rgb(0, 0, 0));
        }();
        return std::pair{bold, navy};
      });
      d.setColorHook([&](COLORREF initial) -> std::optional<COLORREF> {
        // customWhite starts as true and is only ever lowered, so one custom colour that is not
        // white in either dialog makes the check at the end fail.
        for (int i = 0; i < QColorDialog::customCount(); ++i) customWhite &= QColorDialog::customColor(i) == Qt::white;
        [&] { QVERIFY(initial == COLORREF::Rgb(0, 0, 0)); }();
        QColorDialog::setCustomColor(0, Qt::red);  // not kept for the next time
        return red;
      });
    };
    {
      PageSettings page = original;
      PageSetupDialog dialog(page);
      prepare(dialog);
      Button(dialog, "fontButton")->click();
      Button(dialog, "lineColorButton")->click();
      QVERIFY(dialog.copy().printFont == bold);
      Button(dialog, "cancel")->click();
      QVERIFY(page == original);
    }
    PageSettings page = original;
    // QColorDialog holds its custom colours for the whole program, and the red set in the first
    // dialog is still there. That makes the second dialog a real test that the colours are reset
    // before the choice.
    QVERIFY(QColorDialog::customColor(0) != Qt::white);
    PageSetupDialog dialog(page);
    prepare(dialog);
    Button(dialog, "fontButton")->click();
    Button(dialog, "lineColorButton")->click();
    Button(dialog, "ok")->click();
    QVERIFY(customWhite);
    QVERIFY(page.printFont == bold);
    QVERIFY(page.printTextColor == navy);
    QVERIFY(page.printLineColor == red);
  }

  void theFontDialogOffersTheTextColour() {
    LOGFONT font = DefaultDisplaySettings().printFont;
    // A negative height is the character height without the extra space of the cell: 17 hundredths
    // of an inch are 17 * 72 / 100 = 12.24 points.
    font.lfHeight.set(-17);
    bool found = false;
    // Has to be queued before the call below, which does not return until the dialog closes. The
    // timer fires inside the dialog's own event loop, when it is the active modal window.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* colors = dialog->findChild<QComboBox*>("textColor");
      found = colors && colors->count() == 16 && colors->currentText() == "Black";
      if (colors) colors->setCurrentIndex(colors->findText("Blue"));
      dialog->accept();
    });
    const auto chosen = ChooseFontAndColor(nullptr, font, COLORREF::Rgb(0, 0, 0));
    QVERIFY(found);
    QVERIFY(chosen.has_value());
    QVERIFY(chosen->second == COLORREF::Rgb(0, 0, 255));
    QCOMPARE(chosen->first.lfHeight.get(), std::int16_t{-17});  // 12.24 points shown, 17 hundredths back
  }

  // --- Fonts ------------------------------------------------------------------------

  void logFontsOnADevice() {
    QImage image = A4At300();
    LOGFONT f = PrinterFont(DefaultDisplaySettings().printFont, 300);  // cell 36
    // A positive height asks for the height of the whole cell, so it is compared with the font
    // metrics' height and not with the pixel size. One pixel is allowed for rounding.
    QFont cell = FontForDevice(f, &image);
    QVERIFY(std::abs(QFontMetrics(cell, &image).height() - 36) <= 1);
    // A negative height asks for the character height, which becomes the pixel size directly. 51
    // pixels are 17 hundredths of an inch at 300 dpi.
    f.lfHeight.set(-51);
    f.lfWeight.set(700);
    f.lfItalic = 1;
    f.lfUnderline = 1;
    const QFont chars = FontForDevice(f, &image);
    QCOMPARE(chars.pixelSize(), 51);
    QCOMPARE(chars.weight(), QFont::Bold);
    QVERIFY(chars.italic() && chars.underline() && !chars.strikeOut());
    QCOMPARE(chars.family(), QString("Times New Roman"));
  }

  void printFontAndDialogFont() {
    QFont chosen("DejaVu Sans");
    chosen.setPointSizeF(12);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    const LOGFONT base = DefaultDisplaySettings().printFont;
    const LOGFONT lf = PrintFontOf(chosen, base);
    QCOMPARE(lf.lfHeight.get(), std::int16_t{-17});  // 12 / 72 inch = 16.7 hundredths
    QCOMPARE(lf.lfWeight.get(), std::int16_t{700});
    QCOMPARE(lf.lfItalic, std::uint8_t{1});
    QCOMPARE(lf.lfFaceName.str(), std::string("DejaVu Sans"));
    // A QFont has no counterpart for these fields, so they are carried over from the base font.
    QCOMPARE(lf.lfOutPrecision, base.lfOutPrecision);
    QCOMPARE(lf.lfQuality, base.lfQuality);
    const QFont back = FontOfPrintFont(lf);
    QVERIFY(std::abs(back.pointSizeF() - 12.24) < 1e-9);
    // Rounding happens only once: 12 points become 17 hundredths, which are 12.24 points, and
    // those give exactly 17 again. Opening the font dialog repeatedly therefore does not make the
    // font creep.
    QVERIFY(PrintFontOf(back, base) == lf);
  }

  // --- The abort dialog -------------------------------------------------------------

  void abortDialogHasNoCloseBoxAndEveryCommandCancels() {
    int commands = 0;
    AbortDialog dialog([&] { ++commands; });
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    // The dialog does not block by itself; the print job keeps running and dispatches its events.
    QVERIFY(!dialog.isModal());
    dialog.show();
    Button(dialog, "cancelButton")->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    dialog.close();
    // Button, Escape, Return and close count one command each, none of them twice. The dialog
    // stays visible after them because closing it is left to the job.
    QCOMPARE(commands, 4);
    QVERIFY(dialog.isVisible());
  }
};

// Provides main with a QApplication, which the dialogs and fonts need. The class with Q_OBJECT is
// defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(PrintTest)
#include "print_test.moc"
