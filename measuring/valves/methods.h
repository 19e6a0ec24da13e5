#pragma once
// The table of named methods as the Methods menu shows it: one item "&k - name" per table
// slot with the current one checked, selecting a slot as the working method, inserting a
// copy of the working method under a new name (501) and deleting one by its number (502).

#include <string>

#include "audit/audit_trail.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The fields of "METHOD_INSERT" (the name) and "METHOD_DELETE" (the number as typed).
struct MethodTextFields : DialogFields {
  std::string text;
};

class MethodsPart {
 public:
  MethodsPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  // Insert (501), Delete (502) and the method items 510 .. 519.
  void Register(CommandTable& table);
  // The set-up's part: a blank item for every user method, before the resource's item 519.
  void SetUp();

  // Method item texts and check mark, the working method taken again from its slot with
  // everything derived from it, and a repaint.
  void ApplyCurrentMethod();

  // Where inserts and deletes are recorded; a delete asks for the reason first where the
  // lab requires one. (A method's fields are recorded when the settings are written.)
  void SetAuditTrail(AuditTrail* trail) { audit_ = trail; }

 private:
  void SelectMethod(int command);
  void InsertMethod();
  void DeleteMethod();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  AuditTrail* audit_ = nullptr;
};

}  // namespace marvane
