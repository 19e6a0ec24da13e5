#pragma once
// Run control of a measurement: the run state and the Stop operation (203).

#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class RunControl {
 public:
  RunControl(Workspace& ws, WindowPorts& ports);

  void Register(CommandTable& table);
  // The set-up's part: the run state Idle.
  void SetUp();

  // Ends a run in any state: no timer, run state Idle, the status texts cleared. The points
  // stay.
  void Stop();

 private:
  Workspace& ws_;
  WindowPorts& ports_;
};

}  // namespace marvane
