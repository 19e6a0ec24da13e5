#pragma once
// The table of named methods as the Methods menu shows it: one item "&k - name" per table
// slot with the current one checked, and selecting a slot as the working method.

#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class MethodsPart {
 public:
  MethodsPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  // The method items 510 .. 519.
  void Register(CommandTable& table);
  // The set-up's part: a blank item for every user method, before the resource's item 519.
  void SetUp();

  // Method item texts and check mark, the working method taken again from its slot with
  // everything derived from it, and a repaint.
  void ApplyCurrentMethod();

 private:
  void SelectMethod(int command);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
};

}  // namespace marvane
