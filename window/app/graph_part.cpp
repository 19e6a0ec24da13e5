#include "app/graph_part.h"

#include "workspace/commands.h"
#include "workspace/status_readouts.h"

namespace marvane {

GraphPart::GraphPart(Workspace& ws, WindowPorts& ports) : ws_(ws), ports_(ports) {}

void GraphPart::Register(CommandTable& table) {
  table.Add(CM_GRAPH_SETUP, [this](int) { GraphSetup(); });
}

void GraphPart::SetCurvePen() { ws_.graph.SetCurvePen(ws_.settings.display.graphStyle.lineColor); }

void GraphPart::ClearMouseState() {
  ws_.graph.ClearMarkers();
  ws_.graph.ClearZoom();
}

void GraphPart::OnSize(int clientWidth, int clientHeight, double layoutScale) {
  ws_.graph.SetClientSize(clientWidth, clientHeight, layoutScale);
}

void GraphPart::RepaintGraph() {
  StatusReadouts readouts(ports_.status);
  ws_.graph.PaintGraph(ports_.surface.Surface(), ws_.graphSource(), readouts);
  ports_.surface.ShowSurface();
}

void GraphPart::OnActivate(bool byClick) {
  if (byClick) RepaintGraph();
}

bool GraphPart::OnMouse(const MouseEvent& e) {
  const bool idle = ws_.runState == RunState::Idle;
  Canvas& canvas = ports_.surface.Surface();
  GraphView& graph = ws_.graph;
  MethodRecord& method = ws_.method();
  GraphRequest request;
  switch (e.kind) {
    case MouseEvent::LeftDown: {
      StatusReadouts readouts(ports_.status);
      graph.LeftButtonDown(canvas, ws_.graphSource(), readouts, e, idle);
      break;
    }
    case MouseEvent::Move:
      graph.MouseMove(canvas, e, idle);
      break;
    case MouseEvent::LeftUp:
      request = graph.LeftButtonUp(e, ws_.potentialAxis, method);
      break;
    case MouseEvent::RightDown:
      graph.RightButtonDown(canvas, e, idle);
      break;
    case MouseEvent::RightUp:
      request = graph.RightButtonUp(canvas, idle, method, ws_.timeAxis, ws_.potentialAxis);
      break;
    case MouseEvent::LeftDoubleClick:
      request = graph.LeftDoubleClick(e);
      break;
  }
  // Beside an axis a double click runs that axis dialog's steps; the request's own repaint
  // follows.
  if (request.openDialog != AxisDialog::None && openAxisDialog_) openAxisDialog_(request.openDialog);
  if (request.restoreZoom) graph.RestoreZoom(method, ws_.timeAxis, ws_.potentialAxis);
  if (request.storeMethod) ws_.settings.StoreWorkingMethod();
  if (request.repaint)
    RepaintGraph();
  else
    ports_.surface.ShowSurface();
  return request.restoreZoom;
}

void GraphPart::GraphSetup() {
  GraphSetupFields fields;
  fields.style = ws_.settings.display.graphStyle;
  if (ports_.dialogs.Run(dialogs::kGraphSetup, fields)) ws_.settings.display.graphStyle = fields.style;
  // The live curve of a run goes on in the new pen: the graph holds the pen by value and
  // every point is drawn with the pen it holds at that moment.
  SetCurvePen();
  RepaintGraph();
}

}  // namespace marvane
