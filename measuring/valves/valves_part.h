#pragma once
// The valves of the window: the outputs every program-driven change goes through
// (`SetValveOutputs`), the four toolbar boxes for switching by hand, the valve editor (205)
// on the working method's program, and the valve options of the Options menu, "Stop if max
// time" (402) and "Using solenoid valves" (403), each a stored display setting shown as a
// check mark.

#include <cstdint>

#include "device/device_library.h"
#include "schedule/valve_program.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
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
  ValvesPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device);

  // 205, 402, 403 and the valve boxes 801 .. 804.
  void Register(CommandTable& table);
  // The set-up's part: the options' check marks.
  void SetUp();

  // Writes mask to the valve controller and shows valves 1 .. 4 in the boxes; nothing at
  // all while "Using solenoid valves" is off.
  void SetValveOutputs(std::uint8_t mask);
  // The mask of schedule entry k (0 stop, 1 cycle start, 100 pause).
  void SetValveOutputsOfEntry(int entry);
  // The mask last written by this part.
  std::uint8_t valveMask() const { return valveMask_; }

 private:
  void ToggleOption(int command);
  void EditValves();
  // Box 801 .. 804 clicked: that valve switched by hand, whatever the options and the run.
  void SwitchByHand(int box);
  void ShowMask();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  DeviceLibrary& device_;
  std::uint8_t valveMask_ = 0;
};

}  // namespace marvane
