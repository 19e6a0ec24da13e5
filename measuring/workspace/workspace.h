#pragma once
// The state of the main window, in one plain record that the window's logic owns and hands
// to the parts acting on it: the settings image with the working copies, what derives from
// the working method, the point series, the graph, the document and the run state.

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "data/point_series.h"
#include "graph/graph_view.h"
#include "schedule/valve_program.h"
#include "units/value_text.h"

namespace marvane {

inline constexpr const char* kProgramName = "Marvane";

enum class RunState : std::uint8_t { Idle = 0, Measuring = 1, PausedBeforeStart = 2, Paused = 3 };

// The current measurement as a document.
struct DocumentState {
  bool dataModified = false;       // the series holds unsaved data
  bool untitled = true;            // no file name yet: Save acts as Save as
  std::string fileName;            // shown in the caption (UTF-8, as the system gives it)
  std::filesystem::path dataPath;  // full path of the current data file
};

struct Workspace {
  explicit Workspace(std::filesystem::path start = {});

  std::filesystem::path startDirectory;  // the settings file and the device settings live here
  Settings settings;                     // image, working method, working display settings

  // Derived from the working method by Rebuild.
  AxisRange timeAxis;
  AxisRange potentialAxis;
  DampingFactors damping;
  CompiledValves valves;

  PointSeries series;
  GraphView graph;
  DocumentState document;
  RunState runState = RunState::Idle;
  // While the valves are in use: what the run control was told when it last asked the valve
  // controller whether it took the valves' states ("The valve board does not answer: ..."),
  // "" while it does. A run's start asks again, and it is "" until the answer comes.
  std::string valveFault;

  MethodRecord& method() { return settings.method; }
  const MethodRecord& method() const { return settings.method; }
  GraphSource graphSource() const;
};

// Rebuilds what derives from the working method: both axes, the damping factors and the
// valve schedule. A text that does not parse, or a program that does not compile, leaves
// what is in force untouched.
void Rebuild(Workspace& ws);

}  // namespace marvane
