#include "workspace/workspace.h"

#include "config/method_axes.h"
#include "workspace/status_texts.h"

namespace marvane {

Workspace::Workspace(std::filesystem::path start) : startDirectory(std::move(start)) {
  // Until a text parses, the axes hold the ranges of the default texts.
  const MethodAxes defaults = DefaultAxes();
  timeAxis = defaults.time;
  potentialAxis = defaults.potential;
  graph.SetToolbarStrip(kToolbarStrip);
}

GraphSource Workspace::graphSource() const {
  return GraphSource{settings.display.graphStyle, timeAxis, potentialAxis, settings.method, series};
}

void Rebuild(Workspace& ws) {
  const MethodRecord& m = ws.settings.method;
  ParseMethodAxes(m, ws.timeAxis, ws.potentialAxis);
  ws.damping = SetDampingFactors(m);
  CompileValveProgram(m.valveProgram, ws.valves);
}

}  // namespace marvane
