#include "sequence_window/sequence_part.h"

#include "workspace/commands.h"
#include "workspace/dialogs.h"

namespace marvane {

SequencePart::SequencePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device,
                           const Clock& clock, std::filesystem::path stateFolder)
    : ports_(ports), ops_(ops), window_(ws, ports, ops, device, clock, std::move(stateFolder)) {}

void SequencePart::Register(CommandTable& table) {
  table.Add(CM_SEQUENCE, [this](int) { ShowWindow(); });
}

void SequencePart::ShowWindow() {
  SequenceWindowFields fields(window_);
  ports_.dialogs.Run(dialogs::kSequenceWindow, fields);
  ops_.RepaintGraph();
}

void SequencePart::OfferResume() {
  if (window_.OfferResume()) ShowWindow();
}

namespace {

// Whether the command would change a running sequence's method or its run.
bool ChangesMethodOrRun(int command) {
  switch (command) {
    case CM_NEW:
    case CM_OPEN:
    case CM_CONFIG_WRITE:
    case CM_RUN:
    case CM_PAUSE:
    case CM_STOP:
    case CM_MEASUREMENT:
    case CM_VALVES:
    case CM_DESCRIPTION:
    case CM_X_AXIS:
    case CM_Y_AXIS:
    case CM_POTENTIAL_SHIFT:
    case CM_DAMPING:
    case CM_PERIOD:
    case CM_STOP_IF_MAX_TIME:
    case CM_USING_VALVES:
    case CM_INSERT_METHOD:
    case CM_DELETE_METHOD:
    case CM_DEVICE_SETTINGS:
      return true;
    default:
      return (command >= CM_METHOD_FIRST && command <= CM_METHOD_LAST) ||
             (command >= CM_VALVE_BOX_1 && command <= CM_VALVE_BOX_4);
  }
}

// The command as the operator knows it: its menu text without the access key and the key
// named after it ("Measurement", "Run"), "Valve 2" for a valve box, "a method" for the
// Methods menu's items.
std::string CommandName(int command) {
  if (command >= CM_METHOD_FIRST && command <= CM_METHOD_LAST) return "a method";
  if (command >= CM_VALVE_BOX_1 && command <= CM_VALVE_BOX_4) return "Valve " + std::to_string(command - 800);
  for (const MenuPopup& popup : MainMenu())
    for (const MenuItem& item : popup.items) {
      if (item.command != command) continue;
      std::string name;
      for (const char* c = item.text; *c != '\0' && !(c[0] == ' ' && c[1] == ' '); ++c)
        if (*c != '&') name += *c;
      if (name.ends_with("...")) name.resize(name.size() - 3);
      return name;
    }
  return "command " + std::to_string(command);
}

}  // namespace

std::string SequencePart::Refusal(int command) const {
  const SequenceRunner& runner = window_.runner();
  if (!runner.active() || !ChangesMethodOrRun(command)) return "";
  const std::string name = command >= CM_METHOD_FIRST && command <= CM_METHOD_LAST ? "Selecting a method"
                                                                                   : "\"" + CommandName(command) + "\"";
  return name + " is refused while a sequence runs (" + runner.StatusText() +
         "): it would change the sequence's method or its run. Pause and Abort are in the Sequence window.";
}

}  // namespace marvane
