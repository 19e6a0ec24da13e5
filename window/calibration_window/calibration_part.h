#pragma once
// The calibration command (207, Work menu "Ca&libration..."): the calibration window
// over the calibration the program holds, and the report dialog's "Add to calibration",
// which adds the current run to that calibration as a standard or a sample.

#include <filesystem>
#include <functional>

#include "calibration_window/calibration_window_logic.h"
#include "report/report_part.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "CALIBRATION_WINDOW": the window's logic, with the calibration it shows.
struct CalibrationWindowFields : DialogFields {
  explicit CalibrationWindowFields(CalibrationWindow& w) : window(w) {}
  CalibrationWindow& window;
};

class CalibrationPart {
 public:
  // Hands the report dialog its way to the calibration.
  CalibrationPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, ReportPart& report);

  void Register(CommandTable& table);
  // Where the window's Print hands the results page; nothing prints until it is set.
  void SetPrinter(std::function<void(const CalibrationPrintRequest&)> print) { window_.SetPrinter(std::move(print)); }
  // For the close routine: true when the calibration may be dropped (nothing unsaved,
  // the operator's No, or a save that wrote it).
  bool CanDiscard() { return window_.CanDiscard(); }

  CalibrationWindow& window() { return window_; }

 private:
  void ShowWindow();
  void AddFromReport(const std::filesystem::path& file);

  WindowPorts& ports_;
  WindowOperations& ops_;
  CalibrationWindow window_;
};

}  // namespace marvane
