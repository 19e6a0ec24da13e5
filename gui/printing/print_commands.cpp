#include "printing/print_commands.h"

#include "printing/page_setup_dialog.h"
#include "printing/qt_printing.h"

namespace marvane {

bool RunPageSetup(QWidget* parent, DisplaySettings& display) {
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

void PrintReportText(QWidget* parent, const ReportPrintout& report, const PrintStatus& status) {
  if (PrintJob::Running()) return;
  QtPrinterService printers(parent);
  QtPrintJobHost host(parent);
  host.setStatusHook(status);
  PrintReport(printers, host, report);
}

void PrintTextDocument(QWidget* parent, const std::string& title, const std::string& text,
                       const DisplaySettings& display, const PrintStatus& status) {
  if (PrintJob::Running()) return;
  QtPrinterService printers(parent);
  QtPrintJobHost host(parent);
  host.setStatusHook(status);
  PrintTextPages(printers, host, title, text, display);
}

void PrintPageDocument(QWidget* parent, const std::string& title, const PageDocument& document,
                       const DisplaySettings& display, const PrintStatus& status) {
  if (PrintJob::Running()) return;
  QtPrinterService printers(parent);
  QtPrintJobHost host(parent);
  host.setStatusHook(status);
  PrintDocumentPages(printers, host, title, document, display);
}

bool ReportPrintRunning() { return PrintJob::Running(); }

}  // namespace marvane
