#pragma once
// The sequence command (208, Work menu "Se&quence..."): the sequence window, shown beside
// the main window and left open (the graph stays in view and answers while a sequence
// runs), and at start-up the offer to go on with a sequence the program did not survive.
// While a sequence runs, the main window's commands that would change its method or its
// run are refused with words (Refusal).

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
  // While a sequence runs (its row measured, the changer moving, paused): why the
  // operator's command may not run, for a command that would change the sequence's method
  // or its run (New, Open, Config write, Run, Pause, Stop, the method's dialogs and axes,
  // the options, the Methods menu, Hardware calibration, the valve boxes); empty for every
  // other command, and when no sequence runs.
  std::string Refusal(int command) const;
  SequenceWindow& window() { return window_; }

 private:
  void ShowWindow();

  WindowPorts& ports_;
  WindowOperations& ops_;
  SequenceWindow window_;
};

}  // namespace marvane
