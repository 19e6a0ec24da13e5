#include "print/print_graph.h"

namespace marvane {

void PrintGraph(PrinterService& printers, GraphPrintHost& host, PrintSetup& setup, const GraphPrintout& page) {
  if (!printers.AnyPrinter()) {
    host.MessageBox(kNoPrinterText, kPrintErrorCaption, kPrintErrorStyle);
    return;
  }
  std::unique_ptr<PrinterOutput> output = printers.PrintDialog(setup);
  if (!output) return;
  host.SetWaitCursor(true);
  host.SetStatusText(kPrintingStatus);
  host.RepaintGraph();

  std::int16_t status = output->StartDocument(kPrintTitle);
  if (status >= 0) {
    if (PageCanvas* canvas = output->Page()) DrawGraphPage(*canvas, page, setup.selection);
    status = output->EndPage();
  }
  if (status >= 0) status = output->EndDocument();
  output.reset();

  host.SetStatusText(status >= 0 ? PrintedStatusText(1, setup.printer.name) : "");
  host.SetWaitCursor(false);
  if (status < 0) host.MessageBox(JobStatusMessage(status), kPrintErrorCaption, kPrintErrorStyle);
}

}  // namespace marvane
