#pragma once
// The sequence command (208, Work menu "Se&quence..."): the sequence window, and at
// start-up the offer to go on with a sequence the program did not survive.

#include "sequence_window/sequence_window_logic.h"
#include "workspace/command_table.h"

namespace marvane {

class SequencePart {
 public:
  SequencePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device, const Clock& clock,
               std::filesystem::path stateFolder);

  void Register(CommandTable& table);
  // After the recovery of runs at start-up.
  void OfferResume();
  SequenceWindow& window() { return window_; }

 private:
  void ShowWindow();

  WindowPorts& ports_;
  WindowOperations& ops_;
  SequenceWindow window_;
};

}  // namespace marvane
