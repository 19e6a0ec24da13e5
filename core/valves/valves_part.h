#pragma once
// The valve options of the Options menu: "Stop if max time" (402) and "Using solenoid
// valves" (403), each a stored display setting shown as a check mark.

#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class ValvesPart {
 public:
  ValvesPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  void Register(CommandTable& table);
  // The set-up's part: the options' check marks.
  void SetUp();

 private:
  void ToggleOption(int command);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
};

}  // namespace marvane
