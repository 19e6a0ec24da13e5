#pragma once
// The Report command (107): the peak report dialog over the current series, its method
// and axes, with the three report parameters of the working display settings.

#include <filesystem>
#include <functional>
#include <optional>

#include "report/report_dialog_logic.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "REPORT": what the dialog analyses, and where its Print goes.
struct ReportFields : DialogFields {
  explicit ReportFields(const ReportInputs& in) : inputs(in) {}
  ReportInputs inputs;
  std::function<void(const ReportPrintRequest&)> print;
};

class ReportPart {
 public:
  ReportPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  void Register(CommandTable& table);
  // Where the dialog's Print hands the report text; nothing prints until it is set.
  void SetPrinter(std::function<void(const ReportPrintRequest&)> print) { print_ = std::move(print); }
  // Where the dialog's "Add to calibration" hands the run's data file; the button does
  // nothing until it is set.
  void SetCalibration(std::function<void(const std::filesystem::path&)> add) { addToCalibration_ = std::move(add); }

 private:
  void Report();
  // The run in a file for the calibration: saved first through Save (103) when it is not.
  std::optional<std::filesystem::path> SaveRun();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  std::function<void(const ReportPrintRequest&)> print_;
  std::function<void(const std::filesystem::path&)> addToCalibration_;
};

}  // namespace marvane
