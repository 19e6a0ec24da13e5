#include "print/report_page.h"

#include <vector>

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
  PrintJob job(printers, host);
  if (!job.BeginDocument(std::string(title))) return;
  const std::vector<std::string_view> lines = SplitLines(text);
  const PageSettings settings = PageSettingsOf(display);
  std::size_t next = 0;
  std::size_t pages = 0;
  bool more = true;
  while (more) {
    more = false;
    if (PageCanvas* page = job.page()) {
      const LOGFONT font = PrinterFont(settings.printFont, page->PixelsPerInchY());
      const Rect frame = PageFrame(settings, page->PixelsPerInchX(), page->PixelsPerInchY());
      page->SetTextColor(COLORREF::Rgb(0, 0, 0));
      const PageTextResult drawn =
          DrawPageText(*page, lines, next, frame, font, kReportTabChars, [&job] { return job.AbortProcedure(); });
      next += drawn.linesDrawn;
      more = !drawn.stopped && next < lines.size();
    }
    job.EndPage();
    if (job.jobStatus() < 0) break;
    ++pages;
  }
  job.EndDocument();
  if (job.jobStatus() >= 0) host.SetStatusText(PrintedStatusText(pages, job.deviceName()));
}

void PrintReport(PrinterService& printers, PrintJobHost& host, const ReportPrintout& report) {
  PrintTextPages(printers, host, kReportDocumentTitle, ReportPageText(report), report.display);
}

}  // namespace marvane
