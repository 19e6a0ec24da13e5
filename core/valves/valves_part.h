#pragma once
// The valves of the window: the valve editor (205) on the working method's program, and
// the valve options of the Options menu, "Stop if max time" (402) and "Using solenoid
// valves" (403), each a stored display setting shown as a check mark.

#include "common/dialog_fields.h"
#include "schedule/valve_program.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "VALVES": the program edited, and the window's schedule, which OK
// compiles the program into.
struct ValvesFields : DialogFields {
  ValveProgram program;
  CompiledValves valves;
};

class ValvesPart {
 public:
  ValvesPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  void Register(CommandTable& table);
  // The set-up's part: the options' check marks.
  void SetUp();

 private:
  void ToggleOption(int command);
  void EditValves();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
};

}  // namespace marvane
