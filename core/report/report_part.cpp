/*
 * Opens the report dialog for the CM_REPORT command, filled from the workspace's series, method,
 * axes and display settings, and repaints the graph once the dialog call returns.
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
  ports_.dialogs.RunDialog("REPORT", fields);
  ops_.RepaintGraph();
}

}  // namespace marvane
