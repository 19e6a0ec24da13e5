/*
 * Owns the sequence window for as long as the part lives and opens it through the dialog port,
 * either on the command or at start-up when the window's offer to resume returns true; the graph
 * is repainted afterwards.
 */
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

}  // namespace marvane
