#include "app/measure_controller.h"

#include "workspace/commands.h"

namespace marvane {

MeasureController::MeasureController(const WindowPorts& ports, std::filesystem::path startDirectory)
    : ports_(ports),
      ws_(std::move(startDirectory)),
      document_(ws_, ports_, *this),
      graph_(ws_, ports_),
      methods_(ws_, ports_, *this),
      valves_(ws_, ports_, *this),
      run_(ws_, ports_),
      report_(ws_, ports_, *this),
      calibration_(ws_, ports_, *this, report_),
      shell_(ws_, ports_, *this, document_) {
  document_.Register(table_);
  graph_.Register(table_);
  methods_.Register(table_);
  valves_.Register(table_);
  run_.Register(table_);
  report_.Register(table_);
  calibration_.Register(table_);
  shell_.Register(table_);
}

LoadResult MeasureController::Construct() {
  LoadResult loaded = LoadSettings(ws_.startDirectory, ws_.settings);
  if (loaded.outcome == LoadOutcome::Failed) return loaded;
  Rebuild(ws_);
  return loaded;
}

void MeasureController::SetUp() {
  run_.SetUp();       // run state Idle
  document_.SetUp();  // nothing unsaved, untitled, both dialogs at their first type
  graph_.SetCurvePen();
  valves_.SetUp();   // the options' check marks
  methods_.SetUp();  // a menu item for every user method
  methods_.ApplyCurrentMethod();
  graph_.ClearMouseState();  // no cursors, no zoom
}

void MeasureController::Command(int id) {
  // After the window is gone, nothing more is done.
  if (shell_.closed()) return;
  table_.Run(id);
}

void MeasureController::RepaintGraph() { graph_.RepaintGraph(); }

bool MeasureController::Close() { return shell_.Close(); }

void MeasureController::OnSize(int clientWidth, int clientHeight) { graph_.OnSize(clientWidth, clientHeight); }

void MeasureController::OnPaint() { graph_.RepaintGraph(); }

void MeasureController::OnActivate(bool byClick) { graph_.OnActivate(byClick); }

void MeasureController::OnMouse(const MouseEvent& event) {
  if (!shell_.closed()) graph_.OnMouse(event);
}

}  // namespace marvane
