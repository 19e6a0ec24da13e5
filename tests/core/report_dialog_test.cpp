// The report dialog's logic over a recording port: setup, the edits read at every
// keystroke, the radio buttons, Remake, Print, Help, and Close as the only way the
// parameters reach the settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/report_dialog_logic.h"
#include "report_test_support.h"

namespace marvane {
namespace {

class RecordingPort : public ReportDialogPort {
 public:
  void SetEditText(int id, const std::string& text) override {
    edits[id] = text;
    calls.push_back("edit " + std::to_string(id) + " " + text);
  }
  void SetRadioChecked(int id, bool checked) override {
    radios[id] = checked;
    calls.push_back("radio " + std::to_string(id) + (checked ? " on" : " off"));
  }
  void SetReportText(const std::string& text) override {
    box = text;
    calls.push_back("box");
  }
  std::string ReportText() const override { return box; }
  void SetWaitCursor(bool on) override { calls.push_back(on ? "wait" : "arrow"); }
  void PrintReport(const ReportPrintRequest& request) override { prints.push_back(request); }
  void ShowHelpSection(const std::string& section) override { calls.push_back("help " + section); }
  bool PrintRunning() const override { return printRunning; }

  std::vector<std::string> calls;
  std::map<int, std::string> edits;
  std::map<int, bool> radios;
  std::string box;
  std::vector<ReportPrintRequest> prints;
  bool printRunning = false;
};

constexpr const char* kHeader =
    "Peak\tTime\tHeight\tArea\r\n"
    "number\t[s]\t[V]\t[Vs]\r\n"
    "---------\t---------\t---------\t---------\r\n";

class ReportDialogTest : public ::testing::Test, protected test::ReportWindow {
 protected:
  RecordingPort port;
};

TEST_F(ReportDialogTest, SetupFillsTheControlsThenAnalyses) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  const std::vector<std::string> expected = {"edit 101 10.0", "edit 102 10", "radio 104 on", "radio 105 off",
                                             "wait",          "box",         "arrow"};
  EXPECT_EQ(port.calls, expected);
  EXPECT_EQ(port.box, std::string(kHeader) + "1\t2.0\t0.150\t0.1500\r\n");
  ASSERT_EQ(dialog.report().peaks.size(), 1u);
  EXPECT_EQ(dialog.report().peaks[0].height, RoundToReal48(0.15));
}

TEST_F(ReportDialogTest, SetupShowsTheStoredValues) {
  struct Case {
    double width;
    double cutOff;
    std::int16_t method;
    const char* widthText;
    const char* cutOffText;
    bool maximum;
    bool calculated;
  };
  const Case cases[] = {
      {2.56, 12.5, 981, "2.56", "12.5", false, true},  // the decimals they need
      {0.04, 7.6, 980, "0.04", "7.6", true, false},
      {10, 10, 0, "10.0", "10", false, false},                            // neither button for another value
      {1.23456789, 0.1234567, 980, "1.234568", "0.123457", true, false},  // six decimals at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widthText);
    display.peakWidth = *Real48::FromDouble(c.width);
    display.cutOffLevel = *Real48::FromDouble(c.cutOff);
    display.peakHeightMethod.set(c.method);
    RecordingPort fresh;
    ReportInputs inputs = Inputs();
    ReportDialog dialog(inputs, fresh);
    dialog.Setup();
    EXPECT_EQ(fresh.edits[101], c.widthText);
    EXPECT_EQ(fresh.edits[102], c.cutOffText);
    // The dialog analyses with what it shows.
    double width = 0, cutOff = 0;
    ASSERT_TRUE(ParseReportValue(c.widthText, width));
    ASSERT_TRUE(ParseReportValue(c.cutOffText, cutOff));
    EXPECT_EQ(dialog.parameters().peakWidth, width);
    EXPECT_EQ(dialog.parameters().cutOffLevel, cutOff);
    EXPECT_EQ(fresh.radios[104], c.maximum);
    EXPECT_EQ(fresh.radios[105], c.calculated);
  }
}

// Every edit is parsed; only a number above 0 replaces the value, and only at the next
// Remake does it change the table.
TEST_F(ReportDialogTest, EditsTakeNumbersAboveZero) {
  struct Case {
    std::string text;
    double value;  // 0: the previous value stays
  };
  const Case cases[] = {
      {"2.5", 2.5}, {"0", 0},   {"-5", 0},
      {"", 0},      {"abc", 0}, {"1,5", 0},
      {"3 ", 0},    {"  3", 3}, {"1e1", 10},
      {"1e-40", 0},                                                         // below the smallest Real48
      {".", 0},     {"+7.", 7}, {"2.5" + std::string(16, '0') + "x", 2.5},  // only 19 characters are read
  };
  for (int id : {kReportWidthEdit, kReportCutOffEdit}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " '" + c.text + "'");
      ASSERT_LE(c.text.size(), 20u);
      ReportInputs inputs = Inputs();
      ReportDialog dialog(inputs, port);
      dialog.Setup();
      dialog.EditChanged(id, "4");
      dialog.EditChanged(id, c.text);
      const ReportParameters& p = dialog.parameters();
      const double expected = c.value == 0 ? 4 : c.value;
      EXPECT_EQ(id == kReportWidthEdit ? p.peakWidth : p.cutOffLevel, expected);
      EXPECT_EQ(id == kReportWidthEdit ? p.cutOffLevel : p.peakWidth, 10);
    }
  }
  EXPECT_EQ(port.edits[101], "10.0");  // the logic never rewrites an edit's text
}

TEST_F(ReportDialogTest, ChangedParametersTakeEffectAtRemake) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  dialog.EditChanged(kReportCutOffEdit, "1");
  dialog.EditChanged(kReportCutOffEdit, "13");  // Hi = 0.156 V: the peak is gone
  EXPECT_EQ(port.box, std::string(kHeader) + "1\t2.0\t0.150\t0.1500\r\n");
  dialog.Remake();
  EXPECT_EQ(port.box, kHeader);
  EXPECT_TRUE(dialog.report().peaks.empty());
}

TEST_F(ReportDialogTest, RemakeReplacesHandEdits) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  port.box += "my note\r\n";
  dialog.Remake();
  EXPECT_EQ(port.box, std::string(kHeader) + "1\t2.0\t0.150\t0.1500\r\n");
}

TEST_F(ReportDialogTest, RadioButtonsSelectTheHeightMethod) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  dialog.RadioClicked(kReportCalculatedRadio);
  EXPECT_EQ(dialog.parameters().peakHeightMethod, kPeakHeightCalculated);
  EXPECT_FALSE(port.radios[104]);
  EXPECT_TRUE(port.radios[105]);
  dialog.RadioClicked(kReportMaximumRadio);
  EXPECT_EQ(dialog.parameters().peakHeightMethod, kPeakHeightMaximum);
  EXPECT_TRUE(port.radios[104]);
  EXPECT_FALSE(port.radios[105]);
}

// Print hands on the box as it is (hand edits included) and the selected method, also
// when the table was made with the other one.
TEST_F(ReportDialogTest, PrintTakesTheBoxAndTheSelectedMethod) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  port.box = "edited by hand\r\n";
  dialog.RadioClicked(kReportCalculatedRadio);
  dialog.Print();
  ASSERT_EQ(port.prints.size(), 1u);
  EXPECT_EQ(port.prints[0].reportText, "edited by hand\r\n");
  EXPECT_EQ(port.prints[0].peakHeightMethod, kPeakHeightCalculated);
  EXPECT_EQ(port.box, "edited by hand\r\n");
  dialog.Help();
  EXPECT_EQ(port.calls.back(), "help report");
}

TEST_F(ReportDialogTest, CloseWritesTheParametersBack) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  dialog.EditChanged(kReportWidthEdit, "2.5");
  dialog.EditChanged(kReportCutOffEdit, "0.1");
  dialog.RadioClicked(kReportCalculatedRadio);
  EXPECT_EQ(display, DefaultDisplaySettings());  // nothing before Close
  dialog.Close();
  DisplaySettings expected = DefaultDisplaySettings();
  expected.peakWidth = *Real48::FromDouble(2.5);
  expected.cutOffLevel = *Real48::FromDouble(0.1);
  expected.peakHeightMethod.set(981);
  EXPECT_EQ(display, expected);
}

// While a report job runs, Print prints nothing and the dialog does not end: Close writes
// nothing and keeps it open, and so do Esc and the close box; after the job all three work.
TEST_F(ReportDialogTest, WhileAReportJobRunsPrintAndCloseWait) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  dialog.EditChanged(kReportWidthEdit, "2.5");
  port.printRunning = true;
  dialog.Print();
  EXPECT_TRUE(port.prints.empty());
  EXPECT_FALSE(dialog.Close());
  EXPECT_EQ(display, DefaultDisplaySettings());
  EXPECT_FALSE(dialog.MayEnd());
  port.printRunning = false;
  EXPECT_TRUE(dialog.MayEnd());
  dialog.Print();
  EXPECT_EQ(port.prints.size(), 1u);
  EXPECT_TRUE(dialog.Close());
  EXPECT_EQ(display.peakWidth, *Real48::FromDouble(2.5));
}

// Esc and the close box end the dialog without Close: the next opening shows the old values.
TEST_F(ReportDialogTest, EndingWithoutCloseKeepsTheSettings) {
  {
    ReportInputs inputs = Inputs();
    ReportDialog dialog(inputs, port);
    dialog.Setup();
    dialog.EditChanged(kReportWidthEdit, "2.5");
    dialog.RadioClicked(kReportCalculatedRadio);
  }
  EXPECT_EQ(display, DefaultDisplaySettings());
  RecordingPort next;
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, next);
  dialog.Setup();
  EXPECT_EQ(next.edits[101], "10.0");
  EXPECT_TRUE(next.radios[104]);
}

// The axes are copied when the dialog is created; the shift is read at each analysis.
TEST_F(ReportDialogTest, AxesAreCopiedAtCreation) {
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  ParsePotentialRange("-500", "500 mV", potentialAxis);
  dialog.Setup();
  EXPECT_EQ(port.box, std::string(kHeader) + "1\t2.0\t0.150\t0.1500\r\n");
  // Shifted by -0.15 V the baseline lies below -Hi and the peak at 0: two peaks, each
  // ended by the point of the old peak or by the end.
  method.potentialShift = *Real48::FromDouble(-0.15);
  dialog.Remake();
  ASSERT_EQ(dialog.report().peaks.size(), 2u);
  EXPECT_EQ(dialog.report().peaks[0].startIndex, 1u);
  EXPECT_EQ(dialog.report().peaks[0].endIndex, 2u);
  EXPECT_EQ(dialog.report().peaks[1].startIndex, 3u);
}

TEST_F(ReportDialogTest, EmptySeriesShowsNoData) {
  series.Clear();
  ReportInputs inputs = Inputs();
  ReportDialog dialog(inputs, port);
  dialog.Setup();
  EXPECT_EQ(port.box, "No data for analysis");
  EXPECT_EQ(port.calls.back(), "arrow");
}

// Add to calibration: the run's file from the save hook, handed on only when there is one.
TEST_F(ReportDialogTest, AddToCalibrationHandsOnTheSavedFile) {
  std::vector<std::string> steps;
  std::optional<std::filesystem::path> saved;
  ReportInputs inputs = Inputs();
  inputs.calibration = {[&] {
                          steps.push_back("save");
                          return saved;
                        },
                        [&](const std::filesystem::path& file) { steps.push_back("add " + file.string()); }};
  ReportDialog dialog(inputs, port);
  dialog.AddToCalibration();  // the save was cancelled
  saved = "/runs/std1.wvd";
  dialog.AddToCalibration();
  EXPECT_EQ(steps, (std::vector<std::string>{"save", "save", "add /runs/std1.wvd"}));
  // Without the hooks the button does nothing.
  ReportInputs plain = Inputs();
  ReportDialog unhooked(plain, port);
  unhooked.AddToCalibration();
  EXPECT_TRUE(port.calls.empty());
}

}  // namespace
}  // namespace marvane
