// The sequence window's logic over the parts of a run on the fast method, driven by a
// fake clock to the end of its sequence.

#pragma once

#include "fast_line.h"
#include "part_rig.h"
#include "sequence_window/sequence_window_logic.h"
#include "test_support.h"

namespace marvane::test {

// The window's logic on the fast method, with a sample changer that is in place until it
// is sent and then never arrives, or with none (the operator is asked to put each solution
// in place).
struct SequenceWindowRig {
  explicit SequenceWindowRig(bool changer) {
    test::UseFastMethod(rig.ws.settings);
    Rebuild(rig.ws);
    rig.device.clock = &rig.clock;
    rig.device.queryAnswers[SampleChangerModule] = changer ? kReadyAnswer : 0.0;
    rig.device.onWrite = [this](std::uint16_t module, std::uint8_t) {
      if (module == SampleChangerModule) rig.device.queryAnswers[SampleChangerModule] = 0.0;
    };
    window.Add(std::string::npos);
    window.SetCell(0, kInjectionsColumn, "1");
    rig.win.fileChoices.push_back(FileChoice{folder.path() / "river.csv", 1});
  }
  // The clock on by steps of 0.1 s, each tick run and the sequence moved on, until it ends.
  void RunToTheEnd() {
    for (int step = 0; step < 400 && window.runner().active(); ++step) {
      rig.clock.Set(rig.win.timerMs > 0 ? rig.win.NextDeadline(rig.clock.NowMs()) : rig.clock.NowMs() + 100.0);
      if (rig.win.timerMs > 0) rig.run.OnTimer(rig.win.DueTick(rig.clock));
      while (!rig.loops.loops.empty()) rig.loops.Read(rig.device, rig.clock);
      window.Poll();
    }
  }

  test::TempFolder folder;
  test::PartRig rig{folder.path()};
  SequenceWindow window{rig.ws, rig.ports, rig.ops, rig.device, rig.clock, folder.path() / "state"};
};

}  // namespace marvane::test
