#include "printing/qt_printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "common/atomic_file.h"
#include "message_box.h"
#include "printing/abort_dialog.h"

namespace marvane {

namespace {

// Called from the device's initializer list, so resolution and margins are settled before metrics_
// is built on the printer. A 2400 dpi printer is set to 1200, a 600 dpi one stays at 600.
std::unique_ptr<QPrinter> PreparedPrinter(std::unique_ptr<QPrinter> printer) {
  if (printer->resolution() > kMaxPrintResolution) printer->setResolution(kMaxPrintResolution);
  OriginAtPrintableArea(*printer);
  return printer;
}

}  // namespace

void OriginAtPrintableArea(QPrinter& printer) {
  // Without full-page mode the origin is the top-left corner of the page layout's margins,
  // which start at Qt's defaults rather than at what the printer can reach: the margins
  // become the printer's minimum margins, its hardware margins.
  printer.setFullPage(false);
  const QPageLayout layout = printer.pageLayout();
  // The minimum margins are in the layout's own units, so those units must be passed along with
  // them.
  printer.setPageMargins(layout.minimumMargins(), layout.units());
}

std::optional<QSizeF> DefaultPrintableArea() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return std::nullopt;
  QPrinter printer(info, QPrinter::HighResolution);
  OriginAtPrintableArea(printer);
  const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
  // Millimetres to centimetres: A4 paper with 5 mm margins has a paint rectangle of 200 x 287 mm
  // and gives 20.0 x 28.7.
  return QSizeF(area.width() / 10, area.height() / 10);
}

// --- QtPrinterOutput -------------------------------------------------------------------

QtPrinterOutput::QtPrinterOutput(std::unique_ptr<QPrinter> printer)
    : printer_(PreparedPrinter(std::move(printer))), metrics_(*printer_) {}

QtPrinterOutput::~QtPrinterOutput() = default;

std::int16_t QtPrinterOutput::StartDocument(const std::string& title) {
  if (open_ || !printer_->isValid()) return SP_ERROR;
  printer_->setDocName(QString::fromStdString(title));
  pages_.clear();
  open_ = true;
  pageOpen_ = false;
  return 1;
}

PageCanvas* QtPrinterOutput::Page() {
  if (!open_) return nullptr;
  if (!pageOpen_) {
    pages_.push_back(std::make_unique<RecordedPage>(metrics_));
    pageOpen_ = true;
  }
  return pages_.back().get();
}

std::int16_t QtPrinterOutput::EndPage() {
  if (!open_) return SP_ERROR;
  if (!pageOpen_) pages_.push_back(std::make_unique<RecordedPage>(metrics_));  // an empty page
  pageOpen_ = false;
  return 1;
}

std::int16_t QtPrinterOutput::Failure() const {
  QString folder = QDir::tempPath();  // where Qt spools for a printer
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
    folder = QFileInfo(printer_->outputFileName()).absolutePath();
  return SpoolFailureStatus(FreeSpaceAt(folder.toStdString()));
}

std::int16_t QtPrinterOutput::EndDocument() {
  if (!open_) return SP_ERROR;
  open_ = false;
  if (pageOpen_) pageOpen_ = false;
  QPainter painter;
  if (!painter.begin(printer_.get())) return SP_ERROR;  // the printer cannot start a job
  bool ok = true;
  for (std::size_t i = 0; i < pages_.size() && ok; ++i) {
    if (i > 0) ok = printer_->newPage();
    if (!ok) break;
    PainterPageCanvas canvas(painter);
    pages_[i]->Replay(canvas);
  }
  pages_.clear();
  ok = painter.end() && ok;
  if (printer_->printerState() == QPrinter::Aborted) return SP_APPABORT;
  if (!ok || printer_->printerState() == QPrinter::Error) return Failure();
  return 1;
}

void QtPrinterOutput::Abort() {
  // Nothing has been painted on the printer yet: dropping the pages withdraws the job.
  pages_.clear();
  open_ = false;
  pageOpen_ = false;
}

// --- The print dialog ----------------------------------------------------------------

QAbstractPrintDialog::PrintDialogOptions PrintDialogOptionsOf(std::uint32_t flags) {
  QAbstractPrintDialog::PrintDialogOptions options =
      QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
  // These flags withhold what Qt's options grant, hence the negated tests: flags of 0 give all
  // five options, PD_NOSELECTION alone gives four.
  if (!(flags & PD_NOPAGENUMS)) options |= QAbstractPrintDialog::PrintPageRange;
  if (!(flags & PD_NOSELECTION)) options |= QAbstractPrintDialog::PrintSelection;
  if (!(flags & PD_HIDEPRINTTOFILE)) options |= QAbstractPrintDialog::PrintToFile;
  return options;
}

void ApplyPrintSetup(const PrintSetup& setup, const QStringList& printers, QPrinter& printer) {
  printer.setPrintRange(setup.selection ? QPrinter::Selection : QPrinter::AllPages);
  if (!setup.chosen) return;
  const QString name = QString::fromStdString(setup.printer.name);
  if (!printers.contains(name)) return;  // gone since: the default printer is offered
  printer.setPrinterName(name);
  if (setup.paperWidth > 0 && setup.paperHeight > 0)
    printer.setPageSize(QPageSize(QSizeF(setup.paperWidth, setup.paperHeight), QPageSize::Point,
                                  QString::fromStdString(setup.paperName), QPageSize::FuzzyMatch));
  printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setCopyCount(std::max(setup.copies, 1));
  printer.setCollateCopies(setup.collate);
  printer.setDuplex(static_cast<QPrinter::DuplexMode>(setup.duplex));
  printer.setColorMode(setup.grayscale ? QPrinter::GrayScale : QPrinter::Color);
}

void TakePrintSetup(const QPrinter& printer, PrintSetup& setup) {
  setup.chosen = true;
  setup.printer = PrinterName{printer.printerName().toStdString(), "", ""};
  const QPageLayout layout = printer.pageLayout();
  const QSizeF paper = layout.pageSize().size(QPageSize::Point);
  setup.paperName = layout.pageSize().name().toStdString();
  setup.paperWidth = paper.width();
  setup.paperHeight = paper.height();
  setup.landscape = layout.orientation() == QPageLayout::Landscape;
  setup.copies = printer.copyCount();
  setup.collate = printer.collateCopies();
  setup.duplex = static_cast<int>(printer.duplex());
  setup.grayscale = printer.colorMode() == QPrinter::GrayScale;
  setup.selection = printer.printRange() == QPrinter::Selection;
}

// --- QtPrinterService ----------------------------------------------------------------

QtPrinterService::QtPrinterService(QWidget* parent) : parent_(parent) {}

QStringList QtPrinterService::PrinterNames() { return QPrinterInfo::availablePrinterNames(); }
QString QtPrinterService::DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

std::unique_ptr<QPrinter> QtPrinterService::MakePrinter(const QString& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  // Null leaves the choice to the caller: CreateDevice gives up, while PrintDialog falls back to a
  // plain QPrinter.
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool QtPrinterService::AnyPrinter() { return !PrinterNames().isEmpty(); }

PrinterName QtPrinterService::DefaultPrinter() { return PrinterName{DefaultPrinterName().toStdString(), "", ""}; }

std::unique_ptr<PrinterOutput> QtPrinterService::OpenOutput(const PrinterName& printer) {
  if (printer.name.empty()) return nullptr;
  std::unique_ptr<QPrinter> p = MakePrinter(QString::fromStdString(printer.name));
  if (!p) return nullptr;
  return std::make_unique<QtPrinterOutput>(std::move(p));
}

std::unique_ptr<PrinterOutput> QtPrinterService::PrintDialog(PrintSetup& setup) {
  const QStringList names = PrinterNames();
  QString name = QString::fromStdString(setup.printer.name);
  if (!setup.chosen || !names.contains(name)) name = DefaultPrinterName();
  std::unique_ptr<QPrinter> printer = MakePrinter(name);
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  ApplyPrintSetup(setup, names, *printer);
  const auto options = PrintDialogOptionsOf(kPrintDialogFlags);
  bool ok = false;
  if (dialogHook_) {
    ok = dialogHook_(*printer, options);
  } else {
    QPrintDialog dialog(printer.get(), parent_);
    dialog.setOptions(options);
    ok = dialog.exec() == QDialog::Accepted;
  }
  if (!ok) return nullptr;
  TakePrintSetup(*printer, setup);
  return std::make_unique<QtPrinterOutput>(std::move(printer));
}

// --- QtPrintJobHost ------------------------------------------------------------------

QtPrintJobHost::QtPrintJobHost(QWidget* parent) : parent_(parent) {}

QtPrintJobHost::~QtPrintJobHost() { CloseAbortDialog(); }

int QtPrintJobHost::MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) {
  if (boxHook_) {
    boxHook_(text, caption, style);
    return 1;
  }
  return ShowMessageBox(parent_, text, caption, style);
}

void QtPrintJobHost::ShowAbortDialog(PrintJob& job) {
  // Removes a dialog still showing, so the host has at most one.
  CloseAbortDialog();
  // The callback holds job by reference, so the dialog must be closed before job is destroyed.
  dialog_ = new AbortDialog([&job] { job.UserAbort(); }, parent_);
  // Closing the window only hides it; deletion is left to CloseAbortDialog or to the parent.
  dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
  dialog_->FocusCancel();
}

void QtPrintJobHost::CloseAbortDialog() {
  // The QPointer turns null when the dialog is deleted, here or by its parent, so repeated calls
  // and the destructor do not delete it twice.
  if (dialog_) delete dialog_.data();
}

void QtPrintJobHost::DispatchPendingMessages() {
  // Event handlers run inside this call, the abort callback among them, so the job's state can
  // have changed when it returns.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (dispatchHook_) dispatchHook_();
}

void QtPrintJobHost::SetStatusText(const std::string& text) {
  if (statusHook_) statusHook_(text);
}

AbortDialog* QtPrintJobHost::abortDialog() const { return dialog_.data(); }

}  // namespace marvane
