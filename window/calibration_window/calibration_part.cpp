/*
 * Opens the calibration window and takes runs from the report dialog into the same
 * CalibrationWindow object, so a run added from a report is there when the window is next shown.
 */
#include "calibration_window/calibration_part.h"

#include "workspace/commands.h"

namespace marvane {

CalibrationPart::CalibrationPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, ReportPart& report)
    : ports_(ports), ops_(ops), window_(ws, ports) {
  report.SetCalibration([this](const std::filesystem::path& file) { AddFromReport(file); });
}

void CalibrationPart::Register(CommandTable& table) {
  table.Add(CM_CALIBRATION, [this](int) { ShowWindow(); });
}

void CalibrationPart::ShowWindow() {
  // The data files may have changed since the window was last open.
  window_.Refresh();
  CalibrationWindowFields fields(window_);
  ports_.dialogs.Run(dialogs::kCalibrationWindow, fields);
  ops_.RepaintGraph();
}

void CalibrationPart::AddFromReport(const std::filesystem::path& file) {
  if (!window_.AddRun(file)) return;
  // Counted after the adding, so the first run put into an empty calibration is announced as entry
  // 1.
  const std::size_t count = window_.calibration().entries.size();
  ports_.boxes.MessageBox(file.filename().string() + " is entry " + std::to_string(count) + " of the calibration.",
                          kCalibrationCaption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace marvane
