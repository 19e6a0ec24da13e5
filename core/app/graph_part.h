#pragma once
// The graph of the main window as the window's messages reach it: size, paint, activation,
// the mouse, and the graph setup dialog (601).

#include "common/dialog_fields.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "GRAPH_SETUP".
struct GraphSetupFields : DialogFields {
  GraphStyle style;
};

class GraphPart {
 public:
  GraphPart(Workspace& ws, WindowPorts& ports);

  void Register(CommandTable& table);
  // The set-up's steps: the curve pen from the line colour; later no cursors and no zoom.
  void SetCurvePen();
  void ClearMouseState();

  void OnSize(int clientWidth, int clientHeight);
  // The whole graph drawn anew and shown.
  void RepaintGraph();
  void OnActivate(bool byClick);
  // True when the axes may have changed (the zoom undone).
  bool OnMouse(const MouseEvent& event);

 private:
  void GraphSetup();

  Workspace& ws_;
  WindowPorts& ports_;
};

}  // namespace marvane
