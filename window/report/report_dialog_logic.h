#pragma once
// The logic of the "Report" dialog: two edits for the peak width and the cut-off level,
// two radio buttons for the height method, the report box with the table, Remake, Print,
// Help and Close. It works on copies of the three parameters and of the two axes taken
// when it is created; only Close writes the parameters back into the display settings.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/peak_analysis.h"
#include "config/settings.h"
#include "data/point_series.h"
#include "units/value_text.h"

namespace marvane {

// Control ids of the dialog template "REPORT".
inline constexpr int kReportWidthEdit = 101;
inline constexpr int kReportCutOffEdit = 102;
inline constexpr int kReportMaximumRadio = 104;
inline constexpr int kReportCalculatedRadio = 105;
inline constexpr int kReportBox = 106;
inline constexpr int kReportRemakeButton = 110;
inline constexpr int kReportPrintButton = 111;
inline constexpr int kReportHelpButton = 112;
inline constexpr int kReportAddToCalibrationButton = 113;
inline constexpr int kReportCloseButton = 1;
inline constexpr const char* kReportCaption = "Report";
// The help document's section on the report.
inline constexpr const char* kReportHelpSection = "report";
// The edits are read with room for this many characters.
inline constexpr std::size_t kReportEditChars = 19;

// What "Add to calibration" (113) needs of the program. Either empty: the button does
// nothing.
struct ReportCalibrationHooks {
  // The data file that holds the run: the document's, after the window's Save when the
  // run is not saved yet; nothing when there is no run or the save was cancelled or
  // failed (the window has said why).
  std::function<std::optional<std::filesystem::path>()> saveRun;
  // Adds that file to the calibration as a standard or a sample.
  std::function<void(const std::filesystem::path&)> addFile;
};

// What the window it runs in holds for the dialog: the series and the working method and
// axes, read only, the working display settings that Close writes to, and the way to the
// calibration.
struct ReportInputs {
  const PointSeries& series;
  const MethodRecord& method;  // its potential shift
  const AxisRange& timeAxis;
  const AxisRange& potentialAxis;
  DisplaySettings& display;  // peakWidth, cutOffLevel, peakHeightMethod
  ReportCalibrationHooks calibration = {};
};

// What Print hands on: the report box as the operator sees it, hand edits included, and
// the height method selected in the dialog (not yet written back).
struct ReportPrintRequest {
  std::string reportText;  // lines end with CR LF
  std::uint16_t peakHeightMethod = kPeakHeightMaximum;
};

// What the dialog needs from its window.
class ReportDialogPort {
 public:
  virtual ~ReportDialogPort() = default;
  // Edits 101 and 102; setting a text is not an edit by the operator.
  virtual void SetEditText(int id, const std::string& text) = 0;
  virtual void SetRadioChecked(int id, bool checked) = 0;
  // The whole content of the report box (106), lines ended by CR LF.
  virtual void SetReportText(const std::string& text) = 0;
  virtual std::string ReportText() const = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual void PrintReport(const ReportPrintRequest& request) = 0;
  // The help document at the section of that anchor.
  virtual void ShowHelpSection(const std::string& section) = 0;
  // Whether a report job is running: one job runs at a time, and the dialog waits for
  // its end before it prints again or ends.
  virtual bool PrintRunning() const = 0;
};

class ReportDialog {
 public:
  // Takes the copies of the parameters and the axes.
  ReportDialog(ReportInputs& inputs, ReportDialogPort& port);

  // Fills the edits and the radio buttons and runs the analysis once. The edits show the
  // stored values with the decimals they need, and the dialog's values are those texts
  // read back, so that the table is made with what the edits show.
  void Setup();
  // Edit 101 or 102 changed (every keystroke): a number above 0 becomes the dialog's
  // value; anything else leaves the previous value in force. The text is not rewritten.
  void EditChanged(int id, std::string_view text);
  // Radio button 104 (maximum) or 105 (calculated) clicked.
  void RadioClicked(int id);
  // Remake: analyses the series again and replaces the whole report box.
  void Remake();
  // Print: the box and the selected method handed on; nothing while a report job runs.
  void Print();
  void Help();
  // Add to calibration: the run saved first when it is not in a file yet, then that file
  // handed to the calibration.
  void AddToCalibration();
  // Close: writes the three parameters into the display settings and answers true, so
  // that the dialog ends; while a report job runs it does nothing and answers false.
  bool Close();
  // Esc and the close box end the dialog without Close, but not while a report job runs.
  bool MayEnd() const { return !port_.PrintRunning(); }

  const ReportParameters& parameters() const { return parameters_; }
  // The last analysis, with its peaks.
  const PeakReport& report() const { return report_; }

 private:
  ReportInputs& inputs_;
  ReportDialogPort& port_;
  ReportParameters parameters_;
  AxisRange timeAxis_;
  AxisRange potentialAxis_;
  PeakReport report_;
};

}  // namespace marvane
