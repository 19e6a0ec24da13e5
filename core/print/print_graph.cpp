/*
 * Runs one graph page through the print dialog and the chosen device, carrying a single status
 * from step to step so that a negative one skips the remaining steps.
 */
#include "print/print_graph.h"

namespace marvane {

void PrintGraph(PrinterService& printers, GraphPrintHost& host, PrintSetup& setup, const GraphPrintout& page) {
  if (!printers.AnyPrinter()) {
    host.MessageBox(kNoPrinterText, kPrintErrorCaption, kPrintErrorStyle);
    return;
  }
  std::unique_ptr<PrintDevice> device = printers.PrintDialog(setup);
  if (!device) return;
  host.SetWaitCursor(true);
  host.SetStatusText(kPrintingStatus);
  host.RepaintGraph();

  std::int16_t status = device->StartDocument(kPrintTitle);
  if (status >= 0) {
    if (PageCanvas* canvas = device->Page()) DrawGraphPage(*canvas, page, setup.selection());
    status = device->EndPage();
  }
  if (status >= 0) status = device->EndDocument();
  // Released before the outcome is shown, so the device is not held while an error box waits for
  // the operator.
  device.reset();

  host.SetStatusText(status >= 0 ? PrintedStatusText(1, setup.printer.device) : "");
  host.SetWaitCursor(false);
  if (status < 0) host.MessageBox(JobStatusMessage(status), kPrintErrorCaption, kPrintErrorStyle);
}

}  // namespace marvane
