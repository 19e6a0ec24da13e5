#include "app/print_part.h"

#include <gtest/gtest.h>

#include "part_rig.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class PrintPartTest : public ::testing::Test {
 protected:
  PrintPartTest() : win(rig.win), ws(rig.ws), print(ws, rig.ports, rig.ops), report(ws, rig.ports, rig.ops) {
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
    dynamic_cast<PageSetupFields&>(f).display.printFont.lfHeight.set(99);
    return true;
  });
  rig.ops.Command(CM_PAGE_SETUP);
  EXPECT_EQ(ws.settings.display.printFont.lfHeight.get(), 99);
  EXPECT_EQ(rig.ops.repaints, 0);  // the graph is not redrawn
}

TEST_F(PrintPartTest, TheGraphPrintoutAndTheReportPrintoutGetTheWindowsState) {
  ws.series.Append(DataPoint::Make(1, 0.5));
  ws.document = DocumentState{false, false, "run.wvd", "/data/run.wvd"};
  win.dialogScripts[Dialog::PrintGraph].push_back([&](DialogFields& f) {
    auto& p = dynamic_cast<PrintGraphFields&>(f);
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

}  // namespace
}  // namespace marvane
