#pragma once
// Data files for the calibration tests: one sharp peak per height asked for, on a method
// whose potential axis runs from -200 to 200 mV (so the default cut-off of 10 % detects
// above 24 mV and ends a peak below 16 mV) with a potential shift of 10 mV, which the
// stored potentials leave out. Each peak is one point between zeros, 1 s apart, so its
// maximum is the height itself, and stands in a cycle of its own: the method's cycles of
// 3 s, as many as there are peaks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/data_file.h"
#include "workspace/workspace.h"

namespace marvane::test {

inline MethodRecord RunMethod(std::size_t cycles = 3) {
  MethodRecord m = DefaultMethodRecord();
  m.potentialMinText.set("-200");
  m.potentialMaxText.set("200 mV");
  m.potentialShift = Real48::Saturating(0.010);
  m.valveProgram.switchTimes[0].set("0,1,1,1");
  m.valveProgram.switchTimes[1].set("1,1,1");
  m.valveProgram.cycleTimeText.set("3");
  m.valveProgram.cycleCountText.set(std::to_string(std::max<std::size_t>(cycles, 1)));
  return m;
}

// Heights in mV of the shifted potential.
inline PointSeries RunSeries(const std::vector<double>& heightsMv) {
  PointSeries s;
  const double shift = RunMethod().potentialShift.ToDouble();
  const auto add = [&](double shiftedVolts) {
    s.Append(DataPoint::Make(static_cast<double>(s.size()), shiftedVolts - shift));
  };
  add(0);
  for (double h : heightsMv) {
    add(0);
    add(h / 1000.0);
    add(0);
  }
  add(0);
  return s;
}

// The program's state once it has started: the default settings in force.
inline Workspace StartedWorkspace() {
  Workspace ws;
  ws.settings.image = DefaultSettingsFile();
  ws.settings.method = DefaultMethodRecord();
  ws.settings.display = DefaultDisplaySettings();
  Rebuild(ws);
  return ws;
}

// A run that cannot be written ends the test program: nothing after it would mean anything.
inline void WriteRun(const std::filesystem::path& file, const std::vector<double>& heightsMv) {
  const WriteResult written = WriteDataFile(file, RunSeries(heightsMv), RunMethod(heightsMv.size()), std::nullopt);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error.c_str());
    std::abort();
  }
}

}  // namespace marvane::test
