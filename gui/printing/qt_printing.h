#pragma once
// The printing service on Qt: printers from QPrinterInfo (CUPS), QPrintDialog for the
// graph printout, a QPrinter as the device of a job, and the windows a report job needs
// (message boxes, the abort dialog, the event loop).
//
// A QPrinter cannot withdraw a document once painting on it has begun (abort() is not
// supported by Qt's PDF and CUPS engines), so the device records its pages and paints
// them on the printer when the document ends; Cancel before then puts nothing on paper.
// Device coordinates start at the top-left corner of the printable area.

#include <QAbstractPrintDialog>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "print/print_job.h"
#include "print/recorded_page.h"
#include "printing/painter_page_canvas.h"

class QPrinter;
class QWidget;

namespace marvane {

class AbortDialog;

// Printers are set up for at most this resolution; pages are laid out in its pixels.
inline constexpr int kMaxPrintResolution = 1200;

class QtPrinterOutput : public PrinterOutput {
 public:
  explicit QtPrinterOutput(std::unique_ptr<QPrinter> printer);
  ~QtPrinterOutput() override;

  std::int16_t StartDocument(const std::string& title) override;
  PageCanvas* Page() override;
  std::int16_t EndPage() override;
  // Paints the recorded pages on the printer and hands the document over.
  std::int16_t EndDocument() override;
  void Abort() override;

  QPrinter& printer() { return *printer_; }
  std::size_t pageCount() const { return pages_.size(); }

 private:
  std::int16_t Failure() const;

  std::unique_ptr<QPrinter> printer_;
  PaintDevicePageMetrics metrics_;
  std::vector<std::unique_ptr<RecordedPage>> pages_;
  bool open_ = false;
  bool pageOpen_ = false;
};

// Sets the printer's origin to the top-left corner of its printable area: no full-page
// mode, and the page layout's margins at the printer's minimum margins.
void OriginAtPrintableArea(QPrinter& printer);
// The printable area of the default printer's paper in cm, or nothing without a printer.
std::optional<QSizeF> DefaultPrintableArea();

// Flags of the print dialog, with the platform's values.
enum PrintDialogFlags : std::uint32_t {
  PD_NOSELECTION = 0x4,  // no Selection range offered
  PD_NOPAGENUMS = 0x8,   // no page range offered
  PD_RETURNDC = 0x100,   // the dialog gives the chosen printer's output
  PD_HIDEPRINTTOFILE = 0x100000,
};
// The program's print dialog: the range Selection (the curve alone) offered, no page
// range, no print to file.
inline constexpr std::uint32_t kPrintDialogFlags = PD_RETURNDC | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;

// The print dialog's options for its flags: no page range with PD_NOPAGENUMS, no
// Selection with PD_NOSELECTION, no print to file with PD_HIDEPRINTTOFILE.
QAbstractPrintDialog::PrintDialogOptions PrintDialogOptionsOf(std::uint32_t flags);
// The printer chosen last (while it exists) with the setup chosen with it, and the
// print range Selection if it was chosen; untouched until a printer has been chosen.
void ApplyPrintSetup(const PrintSetup& setup, const QStringList& printers, QPrinter& printer);
// What the dialog chose, into setup.
void TakePrintSetup(const QPrinter& printer, PrintSetup& setup);

class QtPrinterService : public PrinterService {
 public:
  // parent owns the print dialog.
  explicit QtPrinterService(QWidget* parent);

  bool AnyPrinter() override;
  PrinterName DefaultPrinter() override;
  std::unique_ptr<PrinterOutput> OpenOutput(const PrinterName& printer) override;
  std::unique_ptr<PrinterOutput> PrintDialog(PrintSetup& setup) override;

  // Replaces running QPrintDialog, for tests: gets the printer and the options the
  // dialog would show; true for OK.
  using DialogHook = std::function<bool(QPrinter& printer, QAbstractPrintDialog::PrintDialogOptions options)>;
  void setDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }

 protected:
  // The printers of the system, and a printer for one of them (nullptr when it is not
  // there); tests put in others.
  virtual QStringList PrinterNames();
  virtual QString DefaultPrinterName();
  virtual std::unique_ptr<QPrinter> MakePrinter(const QString& name);

 private:
  QWidget* parent_;
  DialogHook dialogHook_;
};

class QtPrintJobHost : public PrintJobHost {
 public:
  explicit QtPrintJobHost(QWidget* parent);
  ~QtPrintJobHost() override;

  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override;
  void ShowAbortDialog(PrintJob& job) override;
  void CloseAbortDialog() override;
  void DispatchPendingMessages() override;
  void SetStatusText(const std::string& text) override;

  AbortDialog* abortDialog() const;
  // Where the status texts go (the main window's status field); none: nowhere.
  void setStatusHook(std::function<void(const std::string&)> hook) { statusHook_ = std::move(hook); }
  // Replaces the message boxes, for tests.
  using BoxHook = std::function<void(const std::string& text, const std::string& caption, std::uint16_t style)>;
  void setBoxHook(BoxHook hook) { boxHook_ = std::move(hook); }
  // Runs at every dispatch, for tests (after the waiting events are handled).
  void setDispatchHook(std::function<void()> hook) { dispatchHook_ = std::move(hook); }

 private:
  QWidget* parent_;
  QPointer<AbortDialog> dialog_;
  BoxHook boxHook_;
  std::function<void()> dispatchHook_;
  std::function<void(const std::string&)> statusHook_;
};

}  // namespace marvane
