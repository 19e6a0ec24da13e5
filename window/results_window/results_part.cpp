#include "results_window/results_part.h"

#include "workspace/commands.h"
#include "workspace/dialogs.h"

namespace marvane {

ResultsPart::ResultsPart(const Workspace& ws, WindowPorts& ports, WindowOperations& ops, StoreService& store)
    : ports_(ports), ops_(ops), window_(ws, ports, store) {}

void ResultsPart::Register(CommandTable& table) {
  table.Add(CM_RESULTS, [this](int) { ShowWindow(); });
}

void ResultsPart::ShowWindow() {
  // The store may hold more since the window was last open.
  window_.Refresh();
  ResultsWindowFields fields(window_);
  ports_.dialogs.Run(dialogs::kResultsWindow, fields);
  ops_.RepaintGraph();
}

}  // namespace marvane
