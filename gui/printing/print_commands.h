#pragma once
// What the window's command handler and the report dialog call to print.

#include <functional>
#include <string>

#include "config/settings.h"
#include "print/graph_page.h"
#include "print/page_document.h"
#include "print/print_graph.h"
#include "print/print_job.h"
#include "print/report_page.h"

class QWidget;

namespace marvane {

// File "Page setup": the page setup dialog on the page settings of display. True on OK,
// when the dialog's values have replaced them; the graph is not redrawn.
bool RunPageSetup(QWidget* parent, DisplaySettings& display);

// File "Print": the print dialog with setup, then the graph page on the chosen printer.
// host shows the wait cursor, the status text and message boxes and repaints the graph.
void PrintGraphPage(QWidget* parent, PrintSetup& setup, GraphPrintHost& host, const GraphPrintout& page);

// Print in the report dialog: the report on the default printer with the abort dialog
// (owned by parent) and the printer's error messages; status gets what was printed.
using PrintStatus = std::function<void(const std::string&)>;
void PrintReportText(QWidget* parent, const ReportPrintout& report, const PrintStatus& status);

// Any text as a page like the report's (the calibration's results): on the default
// printer with the abort dialog, in the page frame and print font of display.
void PrintTextDocument(QWidget* parent, const std::string& title, const std::string& text,
                       const DisplaySettings& display, const PrintStatus& status);

// A document of text, tables and pictures on the default printer, as PrintTextDocument.
void PrintPageDocument(QWidget* parent, const std::string& title, const PageDocument& document,
                       const DisplaySettings& display, const PrintStatus& status);

// True while a report job runs; the report dialog's Print and Close do nothing then.
bool ReportPrintRunning();

}  // namespace marvane
