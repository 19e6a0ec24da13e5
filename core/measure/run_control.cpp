#include "measure/run_control.h"

#include "workspace/commands.h"

namespace marvane {

RunControl::RunControl(Workspace& ws, WindowPorts& ports) : ws_(ws), ports_(ports) {}

void RunControl::Register(CommandTable& table) {
  table.Add(CM_STOP, [this](int) { Stop(); });
}

void RunControl::SetUp() { ws_.runState = RunState::Idle; }

void RunControl::Stop() {
  ws_.runState = RunState::Idle;
  ports_.timer.KillTimer();
  for (int id : {ST_STATUS, ST_902, ST_TIME, ST_POTENTIAL, ST_COUNT, ST_CHARGE}) ports_.status.SetControlText(id, "");
}

}  // namespace marvane
