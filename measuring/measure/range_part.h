#pragma once
// The small dialogs of the Range menu and the description: time axis (301), potential
// axis (302), damping (305), measurement period (306) and the measurement description
// (206). Each works on a copy of one setting of the working method; after it closes, with
// OK or Cancel, its command takes the extra step the setting needs, copies the working
// method into its slot of the method table and repaints the graph.

#include "measure/parameter_dialog_logic.h"
#include "measure/run_adjustments.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class RangePart {
 public:
  RangePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, RunAdjustments& run);

  void Register(CommandTable& table);

  // The steps of the X axis and Y axis commands. A double click beside an axis runs them
  // without the repaint, which the double click does itself.
  void RunTimeAxisDialog(bool repaint);
  void RunPotentialAxisDialog(bool repaint);

 private:
  void EditDamping();
  void EditPeriod();
  void EditDescription();
  // Opens the axis dialog; OK's texts become the axis.
  void EditAxis(Axis axis);
  void StoreAndRepaint(bool repaint = true);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  RunAdjustments& run_;
};

}  // namespace marvane
