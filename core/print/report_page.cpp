/*
 * Builds the report's text and prints text over as many framed pages as it takes. PrintReport
 * hands the result of ReportPageText to PrintTextPages, which splits it into lines and gives
 * PrintFramedPages a callback that draws one page per call. The index of the next line lives
 * outside the callback, so each page starts where the one before ended.
 */
#include "print/report_page.h"

#include <vector>

#include "print/page_document.h"
#include "print/page_setup.h"
#include "print/page_text.h"

namespace marvane {

std::string ReportPageText(const ReportPrintout& report) {
  const auto line = [&](int i) { return report.method.description[static_cast<std::size_t>(i)].str(); };
  const std::string rule(122, '-');
  const char* end = "\r\n";
  std::string text;
  text.reserve(512 + report.caption.size() + report.reportText.size());
  text.append(report.caption).append(end);
  text.append(rule).append(end);
  text.append("Date && time:  ").append(line(0)).append("   ").append(line(1)).append(end);
  text.append("Name:  ").append(line(2)).append(end);
  text.append("Operator:  ").append(line(3)).append(end);
  for (int i = 4; i < kDescriptionLines; ++i) {
    const std::string comment = line(i);
    // Empty comment lines are dropped, so the header closes up instead of showing gaps.
    if (!comment.empty()) text.append(comment).append(end);
  }
  text.append(report.peakHeightMethod == kPeakHeightMaximum ? "Method of peak height analysis: maximum value"
                                                            : "Method of peak height analysis: calculation")
      .append(end);
  text.append(rule).append(end);
  text.append(report.reportText);
  return text;
}

void PrintTextPages(PrinterService& printers, PrintJobHost& host, std::string_view title, std::string_view text,
                    const DisplaySettings& display) {
  // The lines are views, so text must stay alive until PrintFramedPages returns.
  const std::vector<std::string_view> lines = SplitLines(text);
  std::size_t next = 0;
  PrintFramedPages(
      printers, host, title, display, [&](PrintJob& job, PageCanvas& page, const Rect& frame, const LOGFONT& font) {
        const PageTextResult drawn =
            DrawPageText(page, lines, next, frame, font, kReportTabChars, [&job] { return job.AbortProcedure(); });
        // With 130 lines and 60 fitting on a page, next goes 60, 120, 130, and the third call
        // returns false to end the job. A stopped page also returns false, whatever is left.
        next += drawn.linesDrawn;
        return !drawn.stopped && next < lines.size();
      });
}

void PrintReport(PrinterService& printers, PrintJobHost& host, const ReportPrintout& report) {
  PrintTextPages(printers, host, kReportDocumentTitle, ReportPageText(report), report.display);
}

}  // namespace marvane
