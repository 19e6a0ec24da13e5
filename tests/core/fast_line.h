#pragma once
// A fast method and a quick simulated line for tests that measure whole sequences: cycles
// of 4 s at 0.1 s a point, the sample valve (2) open from 0.5 s to 1.5 s of each cycle,
// peaks found above 2 % of a 0.3 V axis; a line of 0.5 s delay and two 0.1 s stages, so
// that each peak is back on the baseline long before the next.

#include "config/settings.h"

namespace marvane::test {

inline void SetFastMethod(SettingsFile& image) {
  MethodRecord& m = image.table.records[image.table.currentMethod];
  m.period = Real48::Saturating(0.1);
  m.timeMinText.set("0");
  m.timeMaxText.set("60 s");
  m.potentialMinText.set("-0.05");
  m.potentialMaxText.set("0.3 V");
  m.valveProgram.switchTimes[0].set("0,4");
  m.valveProgram.switchTimes[1].set("0.5,1,2.5");
  m.valveProgram.cycleTimeText.set("4");
  image.display.cutOffLevel = Real48::Saturating(2);
  image.display.peakWidth = Real48::Saturating(1);
}

// The working copies of settings from its image with the fast method.
inline void UseFastMethod(Settings& settings) {
  settings.image = DefaultSettingsFile();
  SetFastMethod(settings.image);
  settings.method = settings.currentSlot();
  settings.display = settings.image.display;
}

// rtqdev.ini's [line] and [electrode] for the fast line, without drift; a [tray] follows.
inline constexpr const char* kFastLine =
    "[line]\ndelay = 0.5\nstages = 2\nmixing = 0.1\n[electrode]\nnoise = 0.1\ndrift = 0\n";

// A quicker method still, for tests that measure whole sequences as processes on the real
// clock: cycles of 1.5 s at 0.1 s a point, the sample valve open from 0.2 s to 0.6 s.
inline void SetQuickMethod(SettingsFile& image) {
  SetFastMethod(image);
  MethodRecord& m = image.table.records[image.table.currentMethod];
  m.valveProgram.switchTimes[0].set("0,1.5");
  m.valveProgram.switchTimes[1].set("0.2,0.4,0.9");
  m.valveProgram.cycleTimeText.set("1.5");
}

inline void UseQuickMethod(Settings& settings) {
  UseFastMethod(settings);
  SetQuickMethod(settings.image);
  settings.method = settings.currentSlot();
}

// The line and electrode for the quick method: a line that washes out within a cycle and
// an electrode that follows in 0.05 s, so that each peak reaches its height and is back
// on the baseline before the next, a 1e-2 standard's tail too (the calibration's tests
// pass, no peak stands on a tail); a [tray] follows.
inline constexpr const char* kQuickLine =
    "[line]\ndelay = 0.5\nstages = 2\nmixing = 0.03\n[electrode]\nnoise = 0.1\ndrift = 0\nresponse = 0.05\n";

}  // namespace marvane::test
