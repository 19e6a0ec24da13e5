#pragma once
// The graph of the main window as the window's messages reach it: size, paint, activation,
// the mouse, and the graph setup dialog (601).

#include <functional>

#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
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

  void OnSize(int clientWidth, int clientHeight, double layoutScale);
  // The whole graph drawn anew and shown.
  void RepaintGraph();
  void OnActivate(bool byClick);
  // True when the axes may have changed (the zoom undone).
  bool OnMouse(const MouseEvent& event);
  // What a double click beside an axis runs: that axis dialog's steps without their repaint.
  void SetAxisDialogs(std::function<void(AxisDialog)> open) { openAxisDialog_ = std::move(open); }

 private:
  void GraphSetup();

  Workspace& ws_;
  WindowPorts& ports_;
  std::function<void(AxisDialog)> openAxisDialog_;
};

}  // namespace marvane
