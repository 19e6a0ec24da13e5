#pragma once
// The results command (209, Work menu "Results..."): the results window over the results
// store, which the window opens only when it is first asked (the program's start never
// waits for the store).

#include <filesystem>
#include <functional>

#include "results_window/results_window_logic.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "RESULTS_WINDOW": the window's logic.
struct ResultsWindowFields : DialogFields {
  explicit ResultsWindowFields(ResultsWindow& w) : window(w) {}
  ResultsWindow& window;
};

class ResultsPart {
 public:
  ResultsPart(const Workspace& ws, WindowPorts& ports, WindowOperations& ops, StoreService& store);

  void Register(CommandTable& table);
  ResultsWindow& window() { return window_; }

 private:
  void ShowWindow();

  WindowPorts& ports_;
  WindowOperations& ops_;
  ResultsWindow window_;
};

}  // namespace marvane
