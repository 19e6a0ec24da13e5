#pragma once
// Printing from the window: Page setup (105), Print of the graph (106) and the report
// dialog's Print. The print dialog's remembered choice (`printSetup`) lives here for the
// whole run of the program.

#include <functional>
#include <string>
#include <utility>

#include "calibration_window/calibration_window_logic.h"
#include "device/clock.h"
#include "print/graph_page.h"
#include "print/page_document.h"
#include "print/print_graph.h"
#include "print/print_job.h"
#include "print/report_page.h"
#include "report/report_part.h"
#include "results_window/results_window_logic.h"
#include "sequence_window/sequence_window_logic.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "PAGE_SETUP": the page settings of the working display settings.
struct PageSetupFields : DialogFields {
  DisplaySettings display;
};

// The fields of "PRINT_GRAPH": the print dialog with setup, then the page on the printer
// chosen, reporting through host.
struct PrintGraphFields : DialogFields {
  PrintGraphFields(PrintSetup& s, GraphPrintHost& h, const GraphPrintout& p) : setup(s), host(h), page(p) {}
  PrintSetup& setup;
  GraphPrintHost& host;
  GraphPrintout page;
};

// The fields of "PRINT_TEXT": a text under its title as pages like the report's.
// status takes the status field's words when the job has been handed to the printer.
struct PrintTextFields : DialogFields {
  PrintTextFields(std::string t, std::string x, const DisplaySettings& d, std::function<void(const std::string&)> s)
      : title(std::move(t)), text(std::move(x)), display(d), status(std::move(s)) {}
  std::string title;
  std::string text;
  const DisplaySettings& display;
  std::function<void(const std::string&)> status;
};

// The fields of "PRINT_DOCUMENT": a document of text, tables and pictures under its title,
// in the page frame and print font of display; status as for "PRINT_TEXT".
struct PrintDocumentFields : DialogFields {
  PrintDocumentFields(std::string t, PageDocument d, const DisplaySettings& s,
                      std::function<void(const std::string&)> st)
      : title(std::move(t)), document(std::move(d)), display(s), status(std::move(st)) {}
  std::string title;
  PageDocument document;
  const DisplaySettings& display;
  std::function<void(const std::string&)> status;
};

// The calibration's printout: the heading and the lines before the tables, the tables in
// measured columns, the notes and quality lines, then the plot. The plot is drawn from
// the calibration and result of the request, which must outlive the document.
PageDocument CalibrationDocument(const CalibrationPrintRequest& request);
// A sequence's printout, laid out as the calibration's: the heading, the results' lines
// (those of a label and values with tabs, "Slope\t58.1 mV/decade\tr2\t0.9995", as a table
// without headings, so that the values stand in measured columns; the others as lines),
// the results' table with its headings in measured columns (printed in parts repeating
// the names where it is wider than the page: SplitWideTables), then the calibration's
// plot. The plot is drawn from the request's calibration and result, which must outlive
// the document.
PageDocument SequenceDocument(const SequencePrintRequest& request);

// The results window's printout: the heading, then the table in measured columns, or the
// chart (or the electrode's history) and the lines under it. The document holds the
// chart it draws.
PageDocument ResultsDocument(const ResultsPrintRequest& request);

// The fields of "PRINT_REPORT": the report page on the default printer.
struct PrintReportFields : DialogFields {
  PrintReportFields(const ReportPrintout& r, std::function<void(const std::string&)> s)
      : report(r), status(std::move(s)) {}
  ReportPrintout report;
  std::function<void(const std::string&)> status;
};

class PrintPart : private GraphPrintHost {
 public:
  // How long the status field shows what a finished job printed.
  static constexpr double kPrintedStatusMs = 10000;

  PrintPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, const Clock& clock);

  void Register(CommandTable& table);
  // Where the report dialog's Print goes.
  void ConnectReport(ReportPart& report);
  // Prints text under title as pages like the report's (the calibration's results).
  void PrintText(const std::string& title, const std::string& text);
  // Prints a document of text, tables and pictures under title.
  void PrintDocument(const std::string& title, PageDocument document);

  const PrintSetup& printSetup() const { return printSetup_; }

  // About once a second: what a finished job printed ("  Printed 1 page on PDF") goes
  // from the status field once it has stood there kPrintedStatusMs, and the field shows
  // the run's word again (RunStatusText). A text that took its place meanwhile stays.
  void CheckStatus();

 private:
  void PageSetup();
  void PrintGraph();
  void PrintReport(const ReportPrintRequest& request);

  // GraphPrintHost
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override;
  void SetWaitCursor(bool on) override;
  void SetStatusText(const std::string& text) override;
  void RepaintGraph() override;

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  const Clock& clock_;
  PrintSetup printSetup_;
  std::string caption_;  // the window's caption as the report page shows it
  std::string printed_;  // what a finished job printed, while the status field shows it
  double printedAtMs_ = 0;
};

}  // namespace marvane
