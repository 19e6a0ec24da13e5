#pragma once
// The measurement settings of the working method in two dialogs: the measurement
// parameters (204: the four axis texts, the potential shift with its unit, damping,
// period and the two options) and the potential shift alone (304, a bare number in the
// potential axis unit). Both take effect at once, also during a run.

#include <string>
#include <string_view>

#include "measure/parameter_dialog_logic.h"
#include "measure/run_adjustments.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// Parses an axis's texts into the axis in force; on success the two texts become the
// working method's texts of that axis. False, with nothing changed, when they do not parse.
bool TakeAxisTexts(Workspace& ws, Axis axis, std::string_view minText, std::string_view maxText);

class ParametersPart {
 public:
  ParametersPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, RunAdjustments& run);

  void Register(CommandTable& table);

  // What the two dialogs show when they open.
  ParametersFields OpeningParameters() const;
  ShiftFields OpeningShift() const;

  // OK of the measurement parameters: every value on its own, in the dialog's order. A
  // value that is refused is reported and left as it was; the others are still taken.
  void ApplyParameters(const ParametersFields& fields);

 private:
  void EditParameters();
  void EditShift();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  RunAdjustments& run_;
};

}  // namespace marvane
