#include "valves/valves_part.h"

#include "workspace/commands.h"

namespace marvane {

ValvesPart::ValvesPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device)
    : ws_(ws), ports_(ports), ops_(ops), device_(device) {}

void ValvesPart::Register(CommandTable& table) {
  table.Add(CM_VALVES, [this](int) { EditValves(); });
  table.Add(CM_STOP_IF_MAX_TIME, [this](int command) { ToggleOption(command); });
  table.Add(CM_USING_VALVES, [this](int command) { ToggleOption(command); });
  table.Add(CM_VALVE_BOX_1, CM_VALVE_BOX_4, [this](int box) { SwitchByHand(box); });
}

void ValvesPart::SetUp() {
  const DisplaySettings& display = ws_.settings.display;
  ports_.menu.CheckMenuItem(CM_STOP_IF_MAX_TIME, display.stopIfMaxTime == 1);
  ports_.menu.CheckMenuItem(CM_USING_VALVES, display.usingValves == 1);
}

void ValvesPart::SetValveOutputs(std::uint8_t mask) {
  if (ws_.settings.display.usingValves == 0) return;
  valveMask_ = mask;
  device_.DevWriteValue(ValveControllerModule, valveMask_);
  ShowMask();
}

void ValvesPart::SetValveOutputsOfEntry(int entry) {
  SetValveOutputs(ws_.valves.schedule.entries[static_cast<std::size_t>(entry)].openMask);
}

void ValvesPart::SwitchByHand(int box) {
  valveMask_ = static_cast<std::uint8_t>(valveMask_ ^ (1u << (box - CM_VALVE_BOX_1)));
  device_.DevWriteValue(ValveControllerModule, valveMask_);
  ShowMask();
}

void ValvesPart::ShowMask() {
  for (int v = 0; v < 4; ++v) ports_.status.SetCheckBox(CM_VALVE_BOX_1 + v, (valveMask_ >> v) & 1u);
}

void ValvesPart::ToggleOption(int command) {
  DisplaySettings& display = ws_.settings.display;
  std::uint8_t& option = command == CM_STOP_IF_MAX_TIME ? display.stopIfMaxTime : display.usingValves;
  option = option == 0 ? 1 : 0;
  ports_.menu.CheckMenuItem(command, option == 1);
  ops_.RepaintGraph();
}

void ValvesPart::EditValves() {
  ValvesFields fields;
  fields.program = ws_.method().valveProgram;
  fields.valves = ws_.valves;
  if (ports_.dialogs.Run(dialogs::kValves, fields)) {
    ws_.method().valveProgram = fields.program;
    ws_.valves = fields.valves;
    // OK ends a run in progress, and the valves take the new schedule's stop state.
    ops_.Command(CM_STOP);
  }
  ws_.settings.StoreWorkingMethod();
  ops_.RepaintGraph();
}

}  // namespace marvane
