#include "valves/methods.h"

#include "workspace/commands.h"

namespace marvane {

MethodsPart::MethodsPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops)
    : ws_(ws), ports_(ports), ops_(ops) {}

void MethodsPart::Register(CommandTable& table) {
  table.Add(CM_METHOD_FIRST, CM_METHOD_LAST, [this](int command) { SelectMethod(command); });
}

void MethodsPart::SetUp() {
  for (int k = 1; k <= ws_.settings.image.table.methodCount; ++k)
    ports_.menu.InsertMenuItem(MethodItemCommand(k - 1), MethodItemCommand(k), " ");
}

namespace {

// "&k - name". Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a string
// that operator+ inserts a literal in front of.
std::string MethodItemText(int number, const std::string& name) {
  std::string text = "&";
  text += std::to_string(number);
  text += " - ";
  text += name;
  return text;
}

}  // namespace

void MethodsPart::ApplyCurrentMethod() {
  const MethodTable& table = ws_.settings.image.table;
  for (int k = 0; k <= table.methodCount; ++k) {
    ports_.menu.SetMenuItemText(MethodItemCommand(k),
                                MethodItemText(table.methodCount - k, table.methodNames[k].str()));
    ports_.menu.CheckMenuItem(MethodItemCommand(k), false);
  }
  ports_.menu.CheckMenuItem(MethodItemCommand(table.currentMethod), true);
  ws_.settings.method = table.records[table.currentMethod];
  Rebuild(ws_);
  ops_.RepaintGraph();
}

void MethodsPart::SelectMethod(int command) {
  const int slot = MethodItemSlot(command);
  if (slot > ws_.settings.image.table.methodCount) return;  // no such item in the menu
  ws_.settings.image.table.currentMethod = static_cast<std::uint8_t>(slot);
  ApplyCurrentMethod();
}

}  // namespace marvane
