#include "valves/valve_program.h"

namespace marvane {

ValveProgram DefaultValveProgram() {
  ValveProgram p{};
  p.stopOpen[0].set(1);
  p.pauseOpen[0].set(1);
  p.switchTimes[0].set("0,5,5,10");
  p.switchTimes[1].set("5,5,10");
  p.cycleTimeText.set("20");
  p.cycleCountText.set("3");
  return p;
}

}  // namespace marvane
