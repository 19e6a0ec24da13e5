// Print jobs and the two printouts that use the printer: PrintJob with its abort dialog
// and error messages, the report printout on the default printer, and the graph
// printout through the print dialog.

#include "print/print_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph_test_support.h"
#include "page_test_support.h"
#include "print/page_document.h"
#include "print/print_graph.h"
#include "print/report_page.h"

using namespace marvane;
using marvane::test::FakePage;

namespace {

using Events = std::vector<std::string>;

// Holds one MessageBox call. The defaulted comparison lets a test compare the whole list of boxes
// at once, so an extra box fails it just as a wrong text, caption or style does.
struct Box {
  std::string text, caption;
  std::uint16_t style;
  friend bool operator==(const Box&, const Box&) = default;
};

// A printer device that logs its escapes into the service's log and keeps its pages.
class FakeDevice : public PrinterOutput {
 public:
  // The log and the page list are held by reference and belong to the printer service, so the
  // service must outlive the device. The three results are copied: changing them in the service
  // later does not reach a device already made.
  FakeDevice(Events& log, std::vector<std::unique_ptr<FakePage>>& pages, std::int16_t start, std::int16_t endPage,
             std::int16_t endDoc)
      : log_(log), pages_(pages), start_(start), endPage_(endPage), endDoc_(endDoc) {}
  // Logging the destruction lets a test see when the job gives up its device, and in what order
  // relative to the escapes.
  ~FakeDevice() override { log_.push_back("release"); }

  std::int16_t StartDocument(const std::string& title) override {
    log_.push_back("start:" + title);
    // A negative result leaves the document closed, so Page() returns null after a failed start.
    open_ = start_ >= 0;
    return start_;
  }
  // A page is made only when it is first asked for, and the same one is returned until EndPage. A
  // document that is not open, or whose page nobody fetches, therefore adds nothing to the list,
  // which is what the tests for a failed start rely on.
  PageCanvas* Page() override {
    if (!open_) return nullptr;
    if (newPage_) {
      pages_.push_back(std::make_unique<FakePage>(10, 10, 300, 300));
      newPage_ = false;
    }
    return pages_.back().get();
  }
  std::int16_t EndPage() override {
    log_.push_back("endpage");
    // This only marks that the next call of Page() needs a fresh page. The list does not grow
    // here, so a finished job of one page leaves exactly one entry.
    newPage_ = true;
    return endPage_;
  }
  std::int16_t EndDocument() override {
    log_.push_back("enddoc");
    open_ = false;
    return endDoc_;
  }
  void Abort() override {
    log_.push_back("abort");
    open_ = false;
  }

 private:
  Events& log_;
  std::vector<std::unique_ptr<FakePage>>& pages_;
  std::int16_t start_, endPage_, endDoc_;
  bool open_ = false;
  bool newPage_ = true;
};

class FakePrinters : public PrinterService {
 public:
  bool AnyPrinter() override { return anyPrinter; }
  PrinterName DefaultPrinter() override { return defaultPrinter; }
  std::unique_ptr<PrinterOutput> OpenOutput(const PrinterName& printer) override {
    log.push_back("create:" + printer.name);
    if (cannotCreate) return nullptr;
    return Device();
  }
  std::unique_ptr<PrinterOutput> PrintDialog(PrintSetup& setup) override {
    ++dialogs;
    log.push_back("dialog");
    if (!dialog || !dialog(setup)) return nullptr;
    return Device();
  }
  std::unique_ptr<PrinterOutput> Device() {
    return std::make_unique<FakeDevice>(log, pages, startResult, endPageResult, endDocResult);
  }

  // The defaults describe a printer that works, so a test sets only the one thing that is to go
  // wrong.
  bool anyPrinter = true;
  PrinterName defaultPrinter{"Laser", "", ""};
  bool cannotCreate = false;
  std::int16_t startResult = 1, endPageResult = 1, endDocResult = 1;
  std::function<bool(PrintSetup&)> dialog;
  int dialogs = 0;
  Events log;
  std::vector<std::unique_ptr<FakePage>> pages;
};

// The windows around a job: message boxes, the abort dialog and the message queue.
class FakeHost : public GraphPrintHost, public PrintJobHost {
 public:
  // Each box is recorded twice: its contents in boxes, and its place among the other window events
  // in log.
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    boxes.push_back({text, caption, style});
    log.push_back("box");
    return 1;
  }
  // The pointer is kept so that DispatchPendingMessages can press Cancel on the job. It is not
  // cleared when the dialog closes, so a cancel must be scheduled for a moment when that job still
  // exists.
  void ShowAbortDialog(PrintJob& j) override {
    job = &j;
    log.push_back("abort dialog");
  }
  void CloseAbortDialog() override { log.push_back("abort dialog closed"); }
  // The count runs over the host's whole life and is raised before the comparison, so the first
  // dispatch is number 1 and a cancelAtDispatch of 0 matches none. Dispatches stay out of the log,
  // which keeps the expected event lists short.
  void DispatchPendingMessages() override {
    ++dispatches;
    if (dispatches == cancelAtDispatch && job) job->UserAbort();  // a click on Cancel
  }
  void SetWaitCursor(bool on) override { log.push_back(on ? "wait" : "arrow"); }
  void SetStatusText(const std::string& text) override { log.push_back("status:" + text); }
  void RepaintGraph() override { log.push_back("repaint"); }

  std::vector<Box> boxes;
  Events log;
  PrintJob* job = nullptr;
  int dispatches = 0;
  int cancelAtDispatch = 0;
};

Box ErrorBox(const char* text) { return Box{text, "Error", 0x10}; }

// A report job on the default printer, its document begun.
std::unique_ptr<PrintJob> BegunJob(FakePrinters& printers, FakeHost& host) {
  // EXPECT is used because GoogleTest's ASSERT macros cannot stand in a function that returns a
  // value. BeginDocument also returns true when the device reports a failed start, so the callers
  // with SP_ERROR pass here and find the error in jobStatus(). The printers and the host must be
  // declared before the job, whose destruction still writes to their logs.
  auto job = std::make_unique<PrintJob>(printers, host);
  EXPECT_TRUE(job->BeginDocument("FIA report"));
  return job;
}

}  // namespace

// --- PrintJob ------------------------------------------------------------------------

TEST(PrintJob, TakesTheDefaultPrintersNames) {
  FakePrinters printers;
  FakeHost host;
  printers.defaultPrinter = {"PDF", "cups", "lpt"};
  PrintJob job(printers, host);
  EXPECT_EQ(job.printerName(), "PDF");
  EXPECT_EQ(job.driverName(), "cups");
  EXPECT_EQ(job.port(), "lpt");
}

// Running() is asked of the class, not of a job, so its state is shared by all jobs in the
// process. The inner block destroys the job before the logs are compared, which shows that the
// destructor does not release the device or close the dialog a second time after EndDocument.
TEST(PrintJob, RunsWithItsAbortDialogAndReleasesEverything) {
  FakePrinters printers;
  FakeHost host;
  {
    PrintJob job(printers, host);
    EXPECT_FALSE(PrintJob::Running());
    ASSERT_TRUE(job.BeginDocument("FIA report"));
    EXPECT_TRUE(PrintJob::Running());
    EXPECT_EQ(host.job, &job);
    EXPECT_FALSE(job.userAbort());
    ASSERT_NE(job.page(), nullptr);
    EXPECT_TRUE(job.AbortProcedure());
    job.EndPage();
    job.EndDocument();
    EXPECT_FALSE(PrintJob::Running());
    EXPECT_GE(job.jobStatus(), 0);
  }
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:FIA report", "endpage", "enddoc", "release"}));
  EXPECT_EQ(host.log, (Events{"abort dialog", "abort dialog closed"}));
  EXPECT_EQ(host.dispatches, 2);  // once while drawing, once more when the page ends
}

// Two ways to have no printer: an empty default name, where no device is even requested, and a
// device that cannot be created. Both give the same box. EndPage and EndDocument may still be
// called on a job that did not begin, and add no second box.
TEST(PrintJob, WithoutADefaultPrinterTheOperatorIsToldAndNothingStarts) {
  for (bool noName : {true, false}) {
    FakePrinters printers;
    FakeHost host;
    if (noName) printers.defaultPrinter = {};
    printers.cannotCreate = !noName;
    PrintJob job(printers, host);
    EXPECT_FALSE(job.BeginDocument("FIA report"));
    EXPECT_FALSE(PrintJob::Running());
    EXPECT_EQ(job.page(), nullptr);
    EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(kNoPrinterText)}));
    EXPECT_EQ(host.log, (Events{"box"}));  // no abort dialog
    job.EndPage();
    job.EndDocument();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(printers.log, noName ? Events{} : Events{"create:Laser"});
  }
}

// BeginDocument succeeds although the device refused the document. The error stays in jobStatus()
// and the operator hears of it only from the closing calls. With a negative status neither
// "endpage" nor "enddoc" reaches the device, and the device is released while the job object still
// exists.
TEST(PrintJob, AFailedStartIsReportedOnceAtTheEndOfThePageAndSendsNothingMore) {
  FakePrinters printers;
  FakeHost host;
  printers.startResult = SP_ERROR;
  const auto job = BegunJob(printers, host);
  EXPECT_EQ(job->jobStatus(), SP_ERROR);
  EXPECT_EQ(job->page(), nullptr);
  EXPECT_TRUE(host.boxes.empty());
  job->EndPage();
  job->EndDocument();
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("General Printer Error")}));
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:FIA report", "release"}));
  EXPECT_EQ(host.log, (Events{"abort dialog", "box", "abort dialog closed"}));
}

// The cancel arrives from inside the job's own message dispatch, so the very call of
// AbortProcedure that handles the click already returns false. EndPage then sends "abort" in place
// of "endpage", and EndDocument sends no "enddoc".
TEST(PrintJob, CancelInTheAbortDialogHaltsTheJob) {
  FakePrinters printers;
  FakeHost host;
  host.cancelAtDispatch = 1;
  const auto job = BegunJob(printers, host);
  EXPECT_FALSE(job->AbortProcedure());
  EXPECT_TRUE(job->userAbort());
  EXPECT_FALSE(job->AbortProcedure());
  EXPECT_EQ(host.dispatches, 1);  // no more messages are handled once cancelled
  job->EndPage();
  EXPECT_EQ(job->jobStatus(), SP_APPABORT);
  job->EndDocument();
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("Printing Halted")}));
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:FIA report", "abort", "release"}));
  EXPECT_EQ(host.log.back(), "abort dialog closed");

  // The next job's dialog starts without the cancel.
  host.cancelAtDispatch = 0;
  // The first job object is still alive here but has ended, which does not keep another from
  // beginning. The cancel belongs to one job and is not carried over.
  PrintJob next(printers, host);
  ASSERT_TRUE(next.BeginDocument("FIA report"));
  EXPECT_FALSE(next.userAbort());
  EXPECT_TRUE(next.AbortProcedure());
}

TEST(PrintJob, MessageForEachFailure) {
  // The status -9 has no text of its own and gets the same one as -2.
  const std::pair<std::int16_t, const char*> cases[] = {
      {-1, "General Printer Error"},        {-2, "Printing Halted"},
      {-3, "Printing Terminated by User"},  {-4, "No disk space for spooling"},
      {-5, "No memory space for spooling"}, {-9, "Printing Halted"},
  };
  // Each status is tried twice: directly in the message table, and as the device's answer to the
  // end of a page. Comparing the full list proves that the failure is told once, not again by
  // EndDocument, which skips "enddoc" but still releases the device.
  for (auto [status, text] : cases) {
    EXPECT_STREQ(JobStatusMessage(status), text);
    FakePrinters printers;
    FakeHost host;
    printers.endPageResult = status;
    const auto job = BegunJob(printers, host);
    job->EndPage();
    job->EndDocument();
    EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(text)})) << status;
    EXPECT_EQ(printers.log.back(), "release");
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "enddoc"), 0) << status;
  }
}

// The page ends well, so there is no box yet. Only EndDocument learns of the full disk, which
// shows that its result is checked separately from that of EndPage.
TEST(PrintJob, AFailureAtTheEndOfTheDocumentIsReportedToo) {
  FakePrinters printers;
  FakeHost host;
  printers.endDocResult = SP_OUTOFDISK;
  const auto job = BegunJob(printers, host);
  job->EndPage();
  EXPECT_TRUE(host.boxes.empty());
  job->EndDocument();
  EXPECT_EQ(job->jobStatus(), SP_OUTOFDISK);
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("No disk space for spooling")}));
}

// Neither closing call is made, so the destructor alone must clear the running state, release the
// device and close the dialog. A running state left behind would reach the tests that follow.
TEST(PrintJob, AJobLeftUnfinishedIsReleasedWhenDestroyed) {
  FakePrinters printers;
  FakeHost host;
  {
    const auto job = BegunJob(printers, host);
    EXPECT_TRUE(PrintJob::Running());
  }
  EXPECT_FALSE(PrintJob::Running());
  EXPECT_EQ(printers.log.back(), "release");
  EXPECT_EQ(host.log.back(), "abort dialog closed");
}

// --- Report printout -----------------------------------------------------------------

namespace {

// Entries 0 to 3 of the description are printed as date, time, name and operator; the later ones
// are comment lines. The ampersand in the operator's name is deliberate: it shows how a single "&"
// is drawn. Tests change the fields first and then call Report().
struct ReportFixture {
  ReportFixture() {
    display = DefaultDisplaySettings();
    method = DefaultMethodRecord();
    method.description[0].set("1996.03.07");
    method.description[1].set("9:05:07");
    method.description[2].set("Nitrate");
    method.description[3].set("B&B");
  }
  ReportPrintout Report() const { return ReportPrintout{caption, method, peakHeightMethod, text, display}; }

  std::string caption = "Marvane - [run1.wvd]";
  DisplaySettings display;
  MethodRecord method;
  std::uint16_t peakHeightMethod = kPeakHeightMaximum;
  std::string text =
      "Peak\tTime\tHeight\tArea\r\nnumber\t[s]\t[mV]\t[mVs]\r\n---------\t---------\t---------\t---------\r\n"
      "1\t45.7\t123.4\t2.346\r\n";
};

// At 18 pixels a character the rule is 122 * 18 = 2196 pixels long, but the frame is only 2126 -
// 236 = 1890 wide. The clip rectangle cuts off the rest, while the fake page still reports the
// whole string.
const std::string kRule(122, '-');

}  // namespace

// Only comments that have text take a line: entries 5 and 8 follow each other directly, without
// gaps for the empty ones. The label carries a doubled "&&", whereas the operator's own "B&B" is
// passed on unchanged.
TEST(ReportPage, TextOfThePage) {
  ReportFixture f;
  f.method.description[5].set("comment two");
  f.method.description[8].set("comment five");
  EXPECT_EQ(ReportPageText(f.Report()), "Marvane - [run1.wvd]\r\n" + kRule +
                                            "\r\n"
                                            "Date && time:  1996.03.07   9:05:07\r\n"
                                            "Name:  Nitrate\r\n"
                                            "Operator:  B&B\r\n"
                                            "comment two\r\n"
                                            "comment five\r\n"
                                            "Method of peak height analysis: maximum value\r\n" +
                                            kRule + "\r\n" + f.text);
}

TEST(ReportPage, WithoutCommentsTheMethodFollowsTheOperator) {
  ReportFixture f;
  f.peakHeightMethod = kPeakHeightCalculated;  // as selected, whatever made the table
  f.text = "Calculation error";
  EXPECT_EQ(ReportPageText(f.Report()), "Marvane - [run1.wvd]\r\n" + kRule +
                                            "\r\nDate && time:  1996.03.07   9:05:07\r\nName:  Nitrate\r\n"
                                            "Operator:  B&B\r\nMethod of peak height analysis: calculation\r\n" +
                                            kRule + "\r\nCalculation error");
}

// Drawing turns "&&" into one "&", and a single "&" disappears and underlines the next character,
// so "B&B" is printed as "BB". TextLines() joins the pieces of a line without their tabs, hence
// "PeakTimeHeightArea"; the positions are checked separately below.
TEST(ReportPrintout, HeaderAndTableOnTheTabStops) {
  ReportFixture f;
  FakePrinters printers;
  FakeHost host;
  PrintReport(printers, host, f.Report());
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:FIA report", "endpage", "enddoc", "release"}));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.log.back(), "status:  Printed 1 page on Laser");  // once handed to the printer
  ASSERT_EQ(printers.pages.size(), 1u);
  const FakePage& page = *printers.pages[0];
  EXPECT_EQ(page.TextLines(),
            (std::vector<std::string>{
                "Marvane - [run1.wvd]", kRule, "Date & time:  1996.03.07   9:05:07", "Name:  Nitrate", "Operator:  BB",
                "Method of peak height analysis: maximum value", kRule, "PeakTimeHeightArea", "number[s][mV][mVs]",
                "------------------------------------", "145.7123.42.346"}));
  // 300 dpi: frame (236, 118, 2126, 2953), font 36 high and 18 wide, tabs every 180.
  const auto& texts = page.texts();
  for (const auto& t : texts) {
    EXPECT_EQ(t.clip, (Rect{236, 118, 2126, 2953}));
    EXPECT_EQ(t.color, COLORREF::Rgb(0, 0, 0));
    EXPECT_EQ(t.font.lfHeight.get(), 36);
  }
  EXPECT_EQ(texts[0].at, (Point{236, 118}));
  // "Operator:  B&B": the second B underlined, after 12 characters.
  const auto underlined = std::find_if(texts.begin(), texts.end(), [](auto& t) { return t.font.lfUnderline == 1; });
  // Stops the test before the iterator is read if nothing was underlined. The expected place is x
  // = 236 + 216 = 452 and y = 118 + 144 = 262, the operator being the fifth line, number 4 counted
  // from 0.
  ASSERT_NE(underlined, texts.end());
  EXPECT_EQ(underlined->text, "B");
  EXPECT_EQ(underlined->at, (Point{236 + 12 * 18, 118 + 4 * 36}));
  // The last row of the table, line 10.
  const int y = 118 + 10 * 36;
  // All pieces sharing the line's y of 478 belong to the row. Their x positions show the tab
  // stops: 236, then 236 + 180 = 416, 596 and 776.
  std::vector<std::pair<std::string, int>> row;
  for (const auto& t : texts)
    if (t.at.y == y) row.emplace_back(t.text, t.at.x);
  EXPECT_EQ(row, (std::vector<std::pair<std::string, int>>{{"1", 236}, {"45.7", 416}, {"123.4", 596}, {"2.346", 776}}));
}

TEST(ReportPrintout, ALongReportGoesOnToFurtherPages) {
  ReportFixture f;
  f.text.clear();
  for (int k = 1; k <= 150; ++k) f.text += std::to_string(k) + "\t45.7\t123.4\t2.346\r\n";
  // Guards the test itself: the table must exceed 1999 characters for the page counts below to
  // show that a text of such length is printed to its end.
  ASSERT_GT(f.text.size(), 1999u);
  FakePrinters printers;
  FakeHost host;
  PrintReport(printers, host, f.Report());
  // 157 lines; 78 whole lines of 36 fit in 2835 pixels: pages of 78, 78 and 1.
  ASSERT_EQ(printers.pages.size(), 3u);
  EXPECT_EQ(host.log.back(), "status:  Printed 3 pages on Laser");
  EXPECT_EQ(printers.log,
            (Events{"create:Laser", "start:FIA report", "endpage", "endpage", "endpage", "enddoc", "release"}));
  EXPECT_EQ(printers.pages[0]->TextLines().size(), 78u);
  EXPECT_EQ(printers.pages[1]->TextLines().size(), 78u);
  EXPECT_EQ(printers.pages[1]->texts().front().text, "72");  // line 79: row 72 after 7 header lines
  EXPECT_EQ(printers.pages[1]->texts().front().at, (Point{236, 118}));
  // Page 1 holds the 7 header lines and rows 1 to 71, page 2 rows 72 to 149, so only row 150
  // remains. The line break after it does not start another line.
  EXPECT_EQ(printers.pages[2]->TextLines(), (std::vector<std::string>{"15045.7123.42.346"}));
  EXPECT_EQ(printers.pages[2]->texts().back().at, (Point{776, 118}));
}

// Messages are dispatched once before each line, so a cancel at the fifth dispatch leaves four
// lines drawn. The page is aborted rather than ended, and no "Printed" status appears.
TEST(ReportPrintout, CancelStopsTheDrawingAndHaltsTheJob) {
  ReportFixture f;
  FakePrinters printers;
  FakeHost host;
  host.cancelAtDispatch = 5;  // while the fifth line is due
  PrintReport(printers, host, f.Report());
  ASSERT_EQ(printers.pages.size(), 1u);
  EXPECT_EQ(printers.pages[0]->TextLines().size(), 4u);
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("Printing Halted")}));
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:FIA report", "abort", "release"}));
  EXPECT_EQ(host.log, (Events{"abort dialog", "box", "abort dialog closed"}));
}

// A document of 100 lines and a table of 3 rows: 77 lines on page 1 (its last line kept
// for the page number), the rest on page 2.
PageDocument LongDocument() {
  // The table takes five lines: its title, the column names and three rows. That makes 105 lines
  // in all, 77 on the first page and 28 on the second, each page with its number added below.
  PageDocument doc;
  PageLines lines;
  for (int k = 1; k <= 100; ++k) lines.lines.push_back("line " + std::to_string(k));
  doc.blocks.emplace_back(lines);
  doc.blocks.emplace_back(
      PageTable{"Samples", {"Name", "Concentration [mol/L]"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}});
  return doc;
}

TEST(DocumentPrintout, PagesWithTheirNumbersOnTheDefaultPrinter) {
  FakePrinters printers;
  FakeHost host;
  PrintDocumentPages(printers, host, "Calibration", LongDocument(), DefaultDisplaySettings());
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:Calibration", "endpage", "endpage", "enddoc", "release"}));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.log.back(), "status:  Printed 2 pages on Laser");
  ASSERT_EQ(printers.pages.size(), 2u);
  const std::vector<std::string> first = printers.pages[0]->TextLines();
  ASSERT_EQ(first.size(), 78u);
  EXPECT_EQ(first[76], "line 77");
  // The total already stands on the first page, so the whole document must be divided into pages
  // before any of it is drawn.
  EXPECT_EQ(first[77], "Page 1 of 2");
  const std::vector<std::string> second = printers.pages[1]->TextLines();
  EXPECT_EQ(second,
            (std::vector<std::string>{"line 78", "line 79", "line 80",  "line 81",    "line 82",
                                      "line 83", "line 84", "line 85",  "line 86",    "line 87",
                                      "line 88", "line 89", "line 90",  "line 91",    "line 92",
                                      "line 93", "line 94", "line 95",  "line 96",    "line 97",
                                      "line 98", "line 99", "line 100", "Samples",    "NameConcentration [mol/L]",
                                      "a1",      "b2",      "c3",       "Page 2 of 2"}));
  for (const auto& t : printers.pages[1]->texts()) EXPECT_EQ(t.font.lfHeight.get(), 36);
}

// A table wider than the frame reaches the paper in parts, each under its own headings.
TEST(DocumentPrintout, AWideTableIsPrintedInParts) {
  PageTable wide{"Results", {"Name"}, {{"River"}}};
  for (int c = 1; c <= 12; ++c) {
    wide.headings.push_back("Heading " + std::to_string(c));
    wide.rows[0].push_back(std::to_string(c * 11));
  }
  PageDocument doc;
  doc.blocks.emplace_back(wide);
  FakePrinters printers;
  FakeHost host;
  PrintDocumentPages(printers, host, "Sequence", doc, DefaultDisplaySettings());
  ASSERT_EQ(printers.pages.size(), 1u);
  const std::vector<std::string> lines = printers.pages[0]->TextLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Results");
  EXPECT_EQ(lines[1].rfind("NameHeading 1Heading 2", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "Results, continued");
  EXPECT_EQ(lines[4].rfind("Name", 0), 0u) << lines[4];
  EXPECT_EQ(lines[4].find("Heading 1H"), std::string::npos) << lines[4];
  EXPECT_NE(lines[4].find("Heading 12"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5].rfind("River", 0), 0u);
  EXPECT_NE(lines[5].find("132"), std::string::npos);
}

// The page has been fetched from the device when the cancel is noticed, so one page exists, but it
// is empty.
TEST(DocumentPrintout, CancelHaltsTheJobBeforeAnythingIsDrawn) {
  FakePrinters printers;
  FakeHost host;
  host.cancelAtDispatch = 1;
  PrintDocumentPages(printers, host, "Calibration", LongDocument(), DefaultDisplaySettings());
  EXPECT_EQ(printers.log, (Events{"create:Laser", "start:Calibration", "abort", "release"}));
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("Printing Halted")}));
  ASSERT_EQ(printers.pages.size(), 1u);
  EXPECT_TRUE(printers.pages[0]->texts().empty());
}

// Each half has its own printers and host, so the boxes of one cannot hide a missing box in the
// other. A failed start gives no page to draw on, and the operator must not be told that anything
// was printed.
TEST(ReportPrintout, NoPrinterAndFailedStart) {
  ReportFixture f;
  FakePrinters none;
  none.defaultPrinter = {};
  FakeHost host;
  PrintReport(none, host, f.Report());
  EXPECT_TRUE(none.pages.empty());
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(kNoPrinterText)}));

  FakePrinters failing;
  failing.startResult = SP_ERROR;
  FakeHost host2;
  PrintReport(failing, host2, f.Report());
  EXPECT_TRUE(failing.pages.empty());
  EXPECT_EQ(host2.boxes, (std::vector<Box>{ErrorBox("General Printer Error")}));
  EXPECT_EQ(failing.log, (Events{"create:Laser", "start:FIA report", "release"}));
  EXPECT_TRUE(
      std::none_of(host2.log.begin(), host2.log.end(), [](const std::string& e) { return e.starts_with("status:"); }));
}

// --- Graph printout ------------------------------------------------------------------

namespace {

// The two points appended here are what the selection printout later counts as a path of two
// entries.
struct GraphFixture : marvane::test::GraphScene {
  GraphFixture() {
    display = DefaultDisplaySettings();
    series.Append(DataPoint::Make(10, 0.5));
    series.Append(DataPoint::Make(20, -0.5));
  }
  GraphPrintout Page() const { return GraphPrintout{display, method, timeAxis, potentialAxis, series, "", true}; }
  DisplaySettings display;
};

}  // namespace

TEST(PrintGraph, TheDialogRemembersItsChoice) {
  const PrintSetup setup;
  EXPECT_FALSE(setup.selection);
  EXPECT_FALSE(setup.chosen);
}

// Whether there is any printer is asked first, so the operator does not fill in a dialog that
// could lead nowhere.
TEST(PrintGraph, NoPrinterAtAllIsToldBeforeAnyDialog) {
  GraphFixture f;
  FakePrinters printers;
  printers.anyPrinter = false;
  FakeHost host;
  PrintSetup setup;
  PrintGraph(printers, host, setup, f.Page());
  EXPECT_EQ(printers.dialogs, 0);
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(kNoPrinterText)}));
}

// The device is null after a cancel, and everything visible waits until one exists. The setup must
// also compare equal to a fresh one.
TEST(PrintGraph, CancelInThePrintDialogDoesNothing) {
  GraphFixture f;
  FakePrinters printers;
  printers.dialog = [](PrintSetup&) { return false; };
  FakeHost host;
  PrintSetup setup;
  PrintGraph(printers, host, setup, f.Page());
  EXPECT_EQ(printers.log, (Events{"dialog"}));
  EXPECT_TRUE(host.log.empty());  // no status, no cursor, no repaint
  EXPECT_EQ(setup, PrintSetup{});
}

TEST(PrintGraph, PrintsTheWholePageOnTheChosenPrinter) {
  GraphFixture f;
  FakePrinters printers;
  FakeHost host;
  printers.dialog = [](PrintSetup& s) {
    s.chosen = true;
    s.printer.name = "Laser 2";
    return true;
  };
  PrintSetup setup;
  PrintGraph(printers, host, setup, f.Page());
  EXPECT_EQ(host.log, (Events{"wait", "status:  Printing", "repaint", "status:  Printed 1 page on Laser 2", "arrow"}));
  EXPECT_EQ(printers.log, (Events{"dialog", "start:Marvane", "endpage", "enddoc", "release"}));
  ASSERT_EQ(printers.pages.size(), 1u);
  EXPECT_EQ(printers.pages[0]->rectangles(), (std::vector<Rect>{Rect{236, 118, 2126, 2953}}));
  EXPECT_EQ(printers.pages[0]->texts().size(), 17u);
  EXPECT_TRUE(host.boxes.empty());

  // The choice is offered again at the next printout.
  printers.dialog = [](PrintSetup& s) {
    EXPECT_TRUE(s.chosen);
    EXPECT_EQ(s.printer.name, "Laser 2");
    s.selection = true;
    return true;
  };
  PrintGraph(printers, host, setup, f.Page());
  ASSERT_EQ(printers.pages.size(), 2u);
  EXPECT_TRUE(printers.pages[1]->rectangles().empty());  // Selection: the curve alone
  EXPECT_TRUE(printers.pages[1]->texts().empty());
  EXPECT_EQ(printers.pages[1]->path().size(), 2u);
}

// The status is cleared with an empty text, and the arrow cursor is back before the box opens, so
// the operator does not answer it under a wait cursor.
TEST(PrintGraph, AFailedJobIsReportedAndTheStatusCleared) {
  GraphFixture f;
  FakePrinters printers;
  printers.dialog = [](PrintSetup&) { return true; };
  printers.startResult = SP_ERROR;
  FakeHost host;
  PrintSetup setup;
  PrintGraph(printers, host, setup, f.Page());
  EXPECT_EQ(printers.log, (Events{"dialog", "start:Marvane", "release"}));
  EXPECT_EQ(host.log, (Events{"wait", "status:  Printing", "repaint", "status:", "arrow", "box"}));
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox("General Printer Error")}));
}

// The text begins with two spaces, uses the plural from 2 pages on, and drops the "on" part when
// the printer has no name.
TEST(PrintJob, PrintedStatusNamesPagesAndPrinter) {
  EXPECT_EQ(PrintedStatusText(1, "PDF"), "  Printed 1 page on PDF");
  EXPECT_EQ(PrintedStatusText(2, "Laser 2"), "  Printed 2 pages on Laser 2");
  EXPECT_EQ(PrintedStatusText(1, ""), "  Printed 1 page");
}

// The limit is exclusive: one below kSpoolReserve counts as a full disk, while exactly
// kSpoolReserve is still enough, so the failure must have another cause and is reported as a
// general error.
TEST(PrintJob, ASpoolFailsForLackOfSpaceOnlyWhenTheSpaceIsGone) {
  EXPECT_EQ(SpoolFailureStatus(0), SP_OUTOFDISK);
  EXPECT_EQ(SpoolFailureStatus(kSpoolReserve - 1), SP_OUTOFDISK);
  EXPECT_EQ(SpoolFailureStatus(kSpoolReserve), SP_ERROR);
  EXPECT_EQ(SpoolFailureStatus(std::nullopt), SP_ERROR);  // the space cannot be told
}
