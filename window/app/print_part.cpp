#include "app/print_part.h"

#include <algorithm>

#include "calibration_window/calibration_plot.h"
#include "measure/run_control.h"
#include "results_window/control_chart_plot.h"
#include "workspace/commands.h"

namespace marvane {

PrintPart::PrintPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, const Clock& clock)
    : ws_(ws), ports_(ports), ops_(ops), clock_(clock) {}

void PrintPart::Register(CommandTable& table) {
  table.Add(CM_PAGE_SETUP, [this](int) { PageSetup(); });
  table.Add(CM_PRINT, [this](int) { PrintGraph(); });
}

// The callback holds this object's address, so the report must not print once this part is gone.
void PrintPart::ConnectReport(ReportPart& report) {
  report.SetPrinter([this](const ReportPrintRequest& request) { PrintReport(request); });
}

void PrintPart::PageSetup() {
  // The dialog edits a copy, so a Cancel leaves the working settings as they were.
  PageSetupFields fields;
  fields.display = ws_.settings.display;
  // On OK the dialog's page settings replace the working ones; the graph is not redrawn.
  if (ports_.dialogs.Run(dialogs::kPageSetup, fields)) ws_.settings.display = fields.display;
}

void PrintPart::PrintGraph() {
  const DocumentState& doc = ws_.document;
  // The print setup goes in by reference, so what the dialog changes in it is there at the next
  // print. This object is the host; the private base converts here because the call is made inside
  // the class.
  PrintGraphFields fields(printSetup_, *this,
                          GraphPrintout{ws_.settings.display, ws_.method(), ws_.timeAxis, ws_.potentialAxis, ws_.series,
                                        doc.fileName, doc.untitled});
  ports_.dialogs.Run(dialogs::kPrintGraph, fields);
}

void PrintPart::PrintReport(const ReportPrintRequest& request) {
  // The caption as the window shows it: the program's name, and the file's when it has one.
  caption_ = ws_.document.untitled ? std::string(kProgramName)
                                   : std::string(kProgramName) + " - [" + ws_.document.fileName + "]";
  PrintReportFields fields(
      ReportPrintout{caption_, ws_.method(), request.peakHeightMethod, request.reportText, ws_.settings.display},
      [this](const std::string& text) { SetStatusText(text); });
  ports_.dialogs.Run(dialogs::kPrintReport, fields);
}

void PrintPart::PrintText(const std::string& title, const std::string& text) {
  PrintTextFields fields(title, text, ws_.settings.display, [this](const std::string& t) { SetStatusText(t); });
  ports_.dialogs.Run(dialogs::kPrintText, fields);
}

// The document is taken by value and moved on, so its blocks are not copied again. Whatever its
// pictures point to must live until Run returns.
void PrintPart::PrintDocument(const std::string& title, PageDocument document) {
  PrintDocumentFields fields(title, std::move(document), ws_.settings.display,
                             [this](const std::string& t) { SetStatusText(t); });
  ports_.dialogs.Run(dialogs::kPrintDocument, fields);
}

namespace {

// Text with LF line ends as the lines of a block; no empty line after a last line end.
PageLines LinesOf(const std::string& text) {
  // The text "a\n\nb\n" gives "a", an empty line and "b"; an empty text gives no lines. Without a
  // last line end, find returns npos, min turns it into the text's size, and the next start lies
  // past the end, which stops the loop.
  PageLines block;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    block.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return block;
}

// Lines of a label and values separated by tabs as rows of a table without headings, each
// run of them one table; the other lines as lines.
void AddTabbedLines(PageDocument& doc, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const bool tabbed = line.find('\t') != std::string::npos;
    if (!tabbed) {
      if (doc.blocks.empty() || !std::holds_alternative<PageLines>(doc.blocks.back()))
        doc.blocks.emplace_back(PageLines{});
      std::get<PageLines>(doc.blocks.back()).lines.push_back(line);
      continue;
    }
    auto* table = doc.blocks.empty() ? nullptr : std::get_if<PageTable>(&doc.blocks.back());
    if (!table || !table->headings.empty() || !table->title.empty()) {
      doc.blocks.emplace_back(PageTable{});
      table = &std::get<PageTable>(doc.blocks.back());
    }
    std::vector<std::string>& cells = table->rows.emplace_back();
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      cells.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
  }
}

void AddTable(PageDocument& doc, const ResultTable& table) {
  doc.blocks.emplace_back(PageTable{table.title, table.headings, table.rows});
}

// The calibration's plot, which the caller's calibration and result must outlive.
void AddCalibrationPlot(PageDocument& doc, const Calibration* calibration, const CalibrationResult* result) {
  if (!calibration || !result) return;
  doc.blocks.emplace_back(PagePicture{[calibration, result](PageCanvas& page, const Rect& area) {
                                        // The screen's plot sizes are for about 96 dots per inch.
                                        const int scale = std::max(1, (page.PixelsPerInchY() + 48) / 96);
                                        DrawCalibrationPlot(page, area, *calibration, *result, scale);
                                      },
                                      0.6});
}

}  // namespace

PageDocument CalibrationDocument(const CalibrationPrintRequest& request) {
  PageDocument doc;
  doc.blocks.emplace_back(LinesOf(request.heading + "\n" + request.headText));
  for (const ResultTable& table : request.tables) AddTable(doc, table);
  AddCalibrationPlot(doc, request.calibration, request.result);
  return doc;
}

PageDocument SequenceDocument(const SequencePrintRequest& request) {
  PageDocument doc;
  doc.blocks.emplace_back(LinesOf(request.heading));
  PageDocument lines;
  AddTabbedLines(lines, request.results.heading);
  for (PageBlock& block : lines.blocks) doc.blocks.push_back(std::move(block));
  AddTable(doc, request.results.table);
  AddCalibrationPlot(doc, request.calibration, request.result);
  return doc;
}

PageDocument ResultsDocument(const ResultsPrintRequest& request) {
  PageDocument doc;
  doc.blocks.emplace_back(LinesOf(request.heading));
  if (request.table)
    doc.blocks.emplace_back(PageTable{request.table->title, request.table->headings, request.table->rows});
  // The screen's chart sizes are for about 96 dots per inch.
  const auto scaleOf = [](const PageCanvas& page) { return std::max(1, (page.PixelsPerInchY() + 48) / 96); };
  if (request.chart) {
    std::shared_ptr<const ControlChart> chart = request.chart;
    doc.blocks.emplace_back(PagePicture{
        [chart, scaleOf](PageCanvas& page, const Rect& area) { DrawControlChart(page, area, *chart, scaleOf(page)); },
        0.6});
  }
  if (request.electrode) {
    std::shared_ptr<const ElectrodeHistory> electrode = request.electrode;
    const double limit = request.slopeLimit;
    doc.blocks.emplace_back(PagePicture{[electrode, limit, scaleOf](PageCanvas& page, const Rect& area) {
                                          DrawElectrodeHistory(page, area, *electrode, limit, scaleOf(page));
                                        },
                                        0.9});
  }
  if (!request.lines.empty()) doc.blocks.emplace_back(PageLines{request.lines});
  return doc;
}

int PrintPart::MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) {
  return ports_.boxes.MessageBox(text, caption, style);
}

void PrintPart::SetWaitCursor(bool on) { ports_.status.SetWaitCursor(on); }

void PrintPart::SetStatusText(const std::string& text) {
  ports_.status.SetControlText(ST_STATUS, text);
  // "  Printing" stays for as long as the job; the words of a finished job for a while.
  printed_ = text == kPrintingStatus ? std::string() : text;
  printedAtMs_ = clock_.NowMs();
}

void PrintPart::CheckStatus() {
  if (printed_.empty() || clock_.NowMs() - printedAtMs_ < kPrintedStatusMs) return;
  if (ports_.status.ControlText(ST_STATUS) == printed_)
    ports_.status.SetControlText(ST_STATUS, RunStatusText(ws_.runState));
  printed_.clear();
}

void PrintPart::RepaintGraph() { ops_.RepaintGraph(); }

}  // namespace marvane
