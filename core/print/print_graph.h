#pragma once
// File "Print": the graph page on the printer the operator chooses in the print dialog.

#include <string>

#include "print/graph_page.h"
#include "print/print_job.h"

namespace marvane {

inline constexpr const char* kPrintingStatus = "  Printing";

// What the graph printout needs from the main window.
class GraphPrintHost : public PrintMessageBox {
 public:
  virtual void SetWaitCursor(bool on) = 0;
  // The status field of the main window: the printing words and what was printed.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void RepaintGraph() = 0;
};

// Without any printer the operator is told so. Otherwise the print dialog runs with
// setup; Cancel prints nothing and changes nothing. On OK, with the wait cursor and the
// status "  Printing" shown and the graph repainted, the page goes to the chosen printer:
// frame, header and curve, or the curve alone for the print range Selection. The device
// is released afterwards; the status then says what was printed where, or is emptied for
// a job that failed, which is reported as the report printout reports it.
void PrintGraph(PrinterService& printers, GraphPrintHost& host, PrintSetup& setup, const GraphPrintout& page);

}  // namespace marvane
