#include "app/print_part.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "calibration_window/calibration_plot.h"
#include "page_test_support.h"
#include "part_rig.h"
#include "print/page_setup.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class PrintPartTest : public ::testing::Test {
 protected:
  PrintPartTest() : win(rig.win), ws(rig.ws), print(ws, rig.ports, rig.ops, rig.clock), report(ws, rig.ports, rig.ops) {
    print.Register(rig.ops.table);
    report.Register(rig.ops.table);
    print.ConnectReport(report);
  }

  test::PartRig rig;
  test::FakeWindow& win;
  Workspace& ws;
  PrintPart print;
  ReportPart report;
};

TEST_F(PrintPartTest, PageSetupTakesTheDialogsSettingsOnOkOnly) {
  const DisplaySettings before = ws.settings.display;
  rig.ops.Command(CM_PAGE_SETUP);  // Cancel
  EXPECT_TRUE(ws.settings.display == before);
  win.dialogScripts[Dialog::PageSetup].push_back([](DialogFields& f) {
    // A dynamic_cast to a reference throws when the record is of another type, so a dialog opened
    // with the wrong fields fails the test.
    dynamic_cast<PageSetupFields&>(f).display.printFont.lfHeight.set(99);
    return true;
  });
  rig.ops.Command(CM_PAGE_SETUP);
  EXPECT_EQ(ws.settings.display.printFont.lfHeight.get(), 99);
  EXPECT_EQ(rig.ops.repaints, 0);  // the graph is not redrawn
}

TEST_F(PrintPartTest, TheGraphPrintoutAndTheReportPrintoutGetTheWindowsState) {
  ws.series.Append(DataPoint::Make(1, 0.5));
  // The printout and the caption are expected to show the bare name "run.wvd", not the full path.
  ws.document = DocumentState{false, false, "run.wvd", "/data/run.wvd"};
  win.dialogScripts[Dialog::PrintGraph].push_back([&](DialogFields& f) {
    auto& p = dynamic_cast<PrintGraphFields&>(f);
    // Addresses are compared, not contents: the dialog must see the workspace's own series, and
    // below the part's own print setup, rather than copies.
    EXPECT_EQ(&p.page.series, &ws.series);
    EXPECT_EQ(p.page.fileName, "run.wvd");
    EXPECT_FALSE(p.page.untitled);
    EXPECT_EQ(&p.setup, &print.printSetup());
    return true;
  });
  rig.ops.Command(CM_PRINT);
  // The report dialog's Print hands its text on with the window's caption.
  win.dialogScripts[Dialog::Report].push_back([&](DialogFields& f) {
    auto& r = dynamic_cast<ReportFields&>(f);
    r.print(ReportPrintRequest{"a\tb\r\n", kPeakHeightMaximum});
    return true;
  });
  // Queued before CM_REPORT is issued, because r.print above asks for this dialog before that
  // command returns.
  win.dialogScripts[Dialog::PrintReport].push_back([](DialogFields& f) {
    auto& p = dynamic_cast<PrintReportFields&>(f);
    EXPECT_EQ(p.report.caption, "Marvane - [run.wvd]");
    EXPECT_EQ(p.report.reportText, "a\tb\r\n");
    return true;
  });
  rig.ops.Command(CM_REPORT);
  EXPECT_EQ(win.dialogsRun, (std::vector<Dialog>{Dialog::PrintGraph, Dialog::Report, Dialog::PrintReport}));
}

TEST_F(PrintPartTest, AnyTextPrintsThroughThePageTextPrintout) {
  win.dialogScripts[Dialog::PrintText].push_back([&](DialogFields& f) {
    auto& p = dynamic_cast<PrintTextFields&>(f);
    EXPECT_EQ(p.title, "Calibration");
    EXPECT_EQ(p.text, "Slope\t59.2 mV\n");
    EXPECT_EQ(&p.display, &ws.settings.display);
    return true;
  });
  print.PrintText("Calibration", "Slope\t59.2 mV\n");
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::PrintText});
}

TEST_F(PrintPartTest, TheCalibrationPrintsAsADocumentWithItsTablesAndPlot) {
  Calibration calibration = NewCalibration();
  for (const auto& [c, h] : {std::pair{1e-5, 100.0}, {1e-4, 159.0}, {1e-3, 218.2}})
    calibration.entries.push_back(
        CalibrationEntry{"std.wvd", {}, CalibrationRole::Standard, c, "", {h, h + 0.4}, 0, {}, {}, {}});
  calibration.entries.push_back(
      CalibrationEntry{"s.wvd", {}, CalibrationRole::Sample, 0, "river", {180.0}, 0, {}, {}, {}});
  const CalibrationResult result = FitCalibration(calibration);
  ASSERT_TRUE(result.ok) << result.error;
  std::vector<ResultTable> tables{CalibrationFitTable(calibration, result)};
  for (const ResultTable& t : CalibrationAndQualityTables(calibration, result)) tables.push_back(t);
  CalibrationPrintRequest request{"Calibration", "all",  "Calibration: n.cal\n", "Peaks taken with ...\n", tables,
                                  &calibration,  &result};
  const PageDocument doc = CalibrationDocument(request);
  // The heading and the head lines, a table per result table (the fit's among them), the plot.
  ASSERT_EQ(doc.blocks.size(), 1 + request.tables.size() + 1);
  EXPECT_EQ(std::get<PageLines>(doc.blocks[0]).lines,
            (std::vector<std::string>{"Calibration: n.cal", "", "Peaks taken with ..."}));
  for (std::size_t t = 0; t < request.tables.size(); ++t) {
    const auto& table = std::get<PageTable>(doc.blocks[1 + t]);
    EXPECT_EQ(table.title, request.tables[t].title);
    EXPECT_EQ(table.headings, request.tables[t].headings);
    EXPECT_EQ(table.rows, request.tables[t].rows);
  }
  ASSERT_TRUE(std::holds_alternative<PagePicture>(doc.blocks.back()));

  // On a 300 dpi page the plot is drawn at three times the screen's sizes, in its rectangle.
  test::FakePage page(2200, 3000);
  const LOGFONT font = PrinterFont(DefaultDisplaySettings().printFont, 300);
  page.SelectFont(font);
  const Rect frame{236, 118, 2126, 2953};
  const DocumentLayout layout = LayOutDocument(page, doc, frame);
  ASSERT_EQ(layout.pages, 1u);
  DrawDocumentPage(page, doc, layout, 0, frame, font);
  const PlacedPiece& picture = layout.pieces.back();
  ASSERT_EQ(picture.kind, PlacedPiece::Picture);
  const Rect area{frame.left, picture.top, frame.right, picture.top + picture.height};
  const CalibrationPlotLayout plot = LayOutCalibrationPlot(area, calibration, result, 3);
  EXPECT_EQ(plot.frame.left, frame.left + 3 * 56);
  EXPECT_EQ(page.raster().PixelAt(plot.frame.left, (plot.frame.top + plot.frame.bottom) / 2), COLORREF::Rgb(0, 0, 0));
  // A standard's marker in the standards' colour where the layout puts it.
  const Point standard = plot.At(std::log10(1e-4), 159.0);
  EXPECT_EQ(page.raster().PixelAt(standard.x, standard.y), kPlotStandardColor);
}

// The sequence's printout is made as the calibration's: the heading, the results' lines
// with a label and values as a table without headings and the others as lines, the
// results' table with its headings, the calibration's plot.
TEST_F(PrintPartTest, TheSequencePrintsAsADocumentLikeTheCalibration) {
  Calibration calibration = NewCalibration();
  for (const auto& [c, h] : {std::pair{1e-5, 100.0}, {1e-4, 159.0}, {1e-3, 218.2}}) {
    CalibrationEntry entry;
    entry.filePath = "std.wvd";
    entry.concentration = c;
    entry.heights = {h, h + 0.4};
    calibration.entries.push_back(entry);
  }
  const CalibrationResult result = FitCalibration(calibration);
  ASSERT_TRUE(result.ok) << result.error;
  ResultsView view;
  view.heading = {"Results of the sequence (3 rows)",
                  "Slope\t59.1 mV/decade\tr2\t0.9999",
                  "Slope check\t99.9 % of 59.16 mV/decade\tpass (95 to 105 %)",
                  "Checks pass within +/- 5 %",
                  "Warning: a word",
                  "Lack of fit\tF 0.5\tp 0.6"};
  view.table = {
      "Results", {"Name", "Role", "Flags"}, {{"Std 1", "standard", "-"}, {"River", "sample", "below_lod"}}, ""};
  const PageDocument doc =
      SequenceDocument({"Results of the sequence", "Sequence: river.csv\nPrinted: now\n", view, &calibration, &result});
  ASSERT_EQ(doc.blocks.size(), 7u);
  EXPECT_EQ(std::get<PageLines>(doc.blocks[0]).lines,
            (std::vector<std::string>{"Sequence: river.csv", "Printed: now"}));
  EXPECT_EQ(std::get<PageLines>(doc.blocks[1]).lines, (std::vector<std::string>{"Results of the sequence (3 rows)"}));
  const auto& fit = std::get<PageTable>(doc.blocks[2]);
  EXPECT_TRUE(fit.headings.empty());
  EXPECT_EQ(fit.rows, (std::vector<std::vector<std::string>>{
                          {"Slope", "59.1 mV/decade", "r2", "0.9999"},
                          {"Slope check", "99.9 % of 59.16 mV/decade", "pass (95 to 105 %)"}}));
  EXPECT_EQ(std::get<PageLines>(doc.blocks[3]).lines,
            (std::vector<std::string>{"Checks pass within +/- 5 %", "Warning: a word"}));
  EXPECT_EQ(std::get<PageTable>(doc.blocks[4]).rows,
            (std::vector<std::vector<std::string>>{{"Lack of fit", "F 0.5", "p 0.6"}}));
  const auto& table = std::get<PageTable>(doc.blocks[5]);
  EXPECT_EQ(table.title, "Results");
  EXPECT_EQ(table.headings, view.table.headings);
  EXPECT_EQ(table.rows, view.table.rows);
  EXPECT_TRUE(std::holds_alternative<PagePicture>(doc.blocks[6]));
  // Without a fit, no plot.
  EXPECT_EQ(SequenceDocument({"t", "h\n", view, nullptr, nullptr}).blocks.size(), 6u);
}

// What a finished job printed stays in the status field for its while, then the field
// shows the run's word again; "  Printing" and a failed job's empty field are left alone,
// and so is a text that took the printed words' place meanwhile.
TEST_F(PrintPartTest, ThePrintedWordsLeaveTheStatusFieldAfterAWhile) {
  struct Case {
    const char* name;
    RunState state;
    std::vector<std::string> told;  // what the printout tells the status field, in order
    const char* meanwhile;          // set by another part after the printout, or nullptr
    const char* after;              // the field once the while is over
  };
  const Case cases[] = {
      {"idle", RunState::Idle, {"  Printing", "  Printed 1 page on PDF"}, nullptr, ""},
      {"measuring", RunState::Measuring, {"  Printing", "  Printed 1 page on PDF"}, nullptr, "Measuring"},
      {"paused", RunState::Paused, {"  Printing", "  Printed 2 pages on Laser"}, nullptr, "   Pause"},
      {"failed", RunState::Measuring, {"  Printing", ""}, nullptr, ""},
      {"still printing", RunState::Idle, {"  Printing"}, nullptr, "  Printing"},
      {"taken over", RunState::Idle, {"  Printing", "  Printed 1 page on PDF"}, "   Saving", "   Saving"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws.runState = c.state;
    win.dialogScripts[Dialog::PrintGraph].push_back([&](DialogFields& f) {
      for (const std::string& text : c.told) dynamic_cast<PrintGraphFields&>(f).host.SetStatusText(text);
      return true;
    });
    rig.ops.Command(CM_PRINT);
    if (c.meanwhile) win.texts[ST_STATUS] = c.meanwhile;
    const std::string shown = win.texts[ST_STATUS];
    rig.clock.Set(rig.clock.NowMs() + PrintPart::kPrintedStatusMs - 1);
    print.CheckStatus();
    EXPECT_EQ(win.texts[ST_STATUS], shown);  // not yet
    rig.clock.Set(rig.clock.NowMs() + 1);
    print.CheckStatus();
    EXPECT_EQ(win.texts[ST_STATUS], c.after);
    win.texts[ST_STATUS] = "Measuring";  // once gone, the printed words are forgotten
    rig.clock.Set(rig.clock.NowMs() + PrintPart::kPrintedStatusMs);
    print.CheckStatus();
    EXPECT_EQ(win.texts[ST_STATUS], "Measuring");
  }
}

// The report's printout tells the status field through its fields, with the same while.
TEST_F(PrintPartTest, TheReportsPrintedWordsGoToo) {
  ws.series.Append(DataPoint::Make(1, 0.5));
  win.dialogScripts[Dialog::Report].push_back([](DialogFields& f) {
    dynamic_cast<ReportFields&>(f).print(ReportPrintRequest{"a\tb\r\n", kPeakHeightMaximum});
    return true;
  });
  win.dialogScripts[Dialog::PrintReport].push_back([](DialogFields& f) {
    dynamic_cast<PrintReportFields&>(f).status("  Printed 1 page on PDF");
    return true;
  });
  rig.ops.Command(CM_REPORT);
  EXPECT_EQ(win.texts[ST_STATUS], "  Printed 1 page on PDF");
  rig.clock.Set(rig.clock.NowMs() + PrintPart::kPrintedStatusMs);
  print.CheckStatus();
  EXPECT_EQ(win.texts[ST_STATUS], "");
}

}  // namespace
}  // namespace marvane
