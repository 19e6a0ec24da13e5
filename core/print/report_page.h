#pragma once
// The report printout: the peak report on the default printer, in the frame and font of
// the page setup. A short header names the measurement (the window's caption, date and
// time, name, operator, comments, the method of the peak height) between two rules of
// hyphens; the report text follows as the operator sees it, hand edits included. Tabs
// stop every 10 average character widths, so the table lines up; "&" is a prefix
// character ("&&" prints one "&").
//
// The whole text is printed: what does not fit in the frame goes on to further pages,
// each in the same frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "print/print_job.h"

namespace marvane {

inline constexpr const char* kReportDocumentTitle = "FIA report";
inline constexpr int kReportTabChars = 10;

struct ReportPrintout {
  std::string_view caption;        // of the main window, as shown
  const MethodRecord& method;      // its description lines
  std::uint16_t peakHeightMethod;  // as selected in the report dialog: 980 maximum, else calculated
  std::string_view reportText;     // the report text box's content, with its own line ends
  const DisplaySettings& display;  // frame and font
};

// The page text, lines ended by CR LF, the report text appended unchanged.
std::string ReportPageText(const ReportPrintout& report);

// Prints the report as one job on the default printer, with the abort dialog and the
// printer's error messages; tells the operator when no printer is set up.
void PrintReport(PrinterService& printers, PrintJobHost& host, const ReportPrintout& report);

// Any text printed as the report page is: one job under title on the default printer, in the
// page frame and print font of display, tab stops every 10 average widths, on as many pages
// as it needs.
void PrintTextPages(PrinterService& printers, PrintJobHost& host, std::string_view title, std::string_view text,
                    const DisplaySettings& display);

}  // namespace marvane
