/*
 * Connects the print commands to the Qt printer service and to the routines that lay out and run a
 * job. Each printing command builds its printer service for the duration of the call. The report,
 * text and document commands go through one helper that also builds a job host and refuses to
 * start during another job, while the graph command uses the host its caller supplies.
 */
#include "printing/print_commands.h"

#include "printing/page_setup_dialog.h"
#include "printing/qt_printing.h"

namespace marvane {

bool RunPageSetup(QWidget* parent, DisplaySettings& display) {
  // The dialog gets this copy, and display is written only after OK, so leaving the dialog any
  // other way changes nothing.
  PageSettings page = PageSettingsOf(display);
  PageSetupDialog dialog(page, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  StorePageSettings(display, page);
  return true;
}

void PrintGraphPage(QWidget* parent, PrintSetup& setup, GraphPrintHost& host, const GraphPrintout& page) {
  QtPrinterService printers(parent);
  PrintGraph(printers, host, setup, page);
}

namespace {

// A job on the default printer with the abort dialog owned by parent, status getting
// what was printed; nothing while another job runs.
template <typename Print>
void OnDefaultPrinter(QWidget* parent, const PrintStatus& status, const Print& print) {
  // The host's dispatch handles window events, so a print command can arrive while a job is still
  // running; it is dropped here, not queued.
  if (PrintJob::Running()) return;
  QtPrinterService printers(parent);
  QtPrintJobHost host(parent);
  host.setStatusHook(status);
  print(printers, host);
}

}  // namespace

void PrintReportText(QWidget* parent, const ReportPrintout& report, const PrintStatus& status) {
  OnDefaultPrinter(parent, status,
                   [&](PrinterService& printers, PrintJobHost& host) { PrintReport(printers, host, report); });
}

void PrintTextDocument(QWidget* parent, const std::string& title, const std::string& text,
                       const DisplaySettings& display, const PrintStatus& status) {
  OnDefaultPrinter(parent, status, [&](PrinterService& printers, PrintJobHost& host) {
    PrintTextPages(printers, host, title, text, display);
  });
}

void PrintPageDocument(QWidget* parent, const std::string& title, const PageDocument& document,
                       const DisplaySettings& display, const PrintStatus& status) {
  OnDefaultPrinter(parent, status, [&](PrinterService& printers, PrintJobHost& host) {
    PrintDocumentPages(printers, host, title, document, display);
  });
}

bool ReportPrintRunning() { return PrintJob::Running(); }

}  // namespace marvane
