/*
 * Opens the report dialog on references into the workspace, so that its Close writes straight into
 * the working display settings, and supplies the data file for its calibration button.
 */
#include "report/report_part.h"

#include "workspace/commands.h"

namespace marvane {

ReportPart::ReportPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops) : ws_(ws), ports_(ports), ops_(ops) {}

void ReportPart::Register(CommandTable& table) {
  table.Add(CM_REPORT, [this](int) { Report(); });
}

void ReportPart::Report() {
  ReportFields fields(ReportInputs{ws_.series, ws_.method(), ws_.timeAxis, ws_.potentialAxis, ws_.settings.display});
  fields.print = print_;
  // The two hooks are set together or not at all; without a calibration target SaveRun is never
  // offered.
  if (addToCalibration_) fields.inputs.calibration = {[this] { return SaveRun(); }, addToCalibration_};
  ports_.dialogs.Run(dialogs::kReport, fields);
  ops_.RepaintGraph();
}

std::optional<std::filesystem::path> ReportPart::SaveRun() {
  if (ws_.series.empty()) {
    ports_.boxes.MessageBox("There is no measured run to add to the calibration.", kProgramName,
                            MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  DocumentState& document = ws_.document;
  // The flags are read again after the command, through the same reference, because they alone
  // tell whether Save succeeded.
  if (document.untitled || document.dataModified) ops_.Command(CM_SAVE);
  // A cancelled or failed save, or a Save as that wrote a text export, leaves no data file.
  if (document.untitled || document.dataModified) return std::nullopt;
  return document.dataPath;
}

}  // namespace marvane
