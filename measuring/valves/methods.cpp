#include "valves/methods.h"

#include "common/latin1.h"
#include "config/method_table.h"
#include "config/settings_changes.h"
#include "workspace/audit_hook.h"
#include "workspace/commands.h"

namespace marvane {

namespace {

constexpr const char* kNameRefused =
    "The name can hold only letters of Western European languages, digits and signs; it was not used.";

}  // namespace

MethodsPart::MethodsPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops)
    : ws_(ws), ports_(ports), ops_(ops) {}

void MethodsPart::Register(CommandTable& table) {
  table.Add(CM_INSERT_METHOD, [this](int) { InsertMethod(); });
  table.Add(CM_DELETE_METHOD, [this](int) { DeleteMethod(); });
  table.Add(CM_METHOD_FIRST, CM_METHOD_LAST, [this](int command) { SelectMethod(command); });
}

void MethodsPart::SetUp() {
  for (int k = 1; k <= ws_.settings.image.table.methodCount; ++k)
    ports_.menu.InsertMenuItem(MethodCommand(k - 1), MethodCommand(k), " ");
}

void MethodsPart::ApplyCurrentMethod() {
  const MethodTable& table = ws_.settings.image.table;
  for (const MethodMenuItem& item : MethodMenuItems(table)) {
    ports_.menu.SetMenuItemText(MethodCommand(item.slot), item.text);
    ports_.menu.CheckMenuItem(MethodCommand(item.slot), item.checked);
  }
  ws_.settings.method = table.records[table.currentMethod];
  Rebuild(ws_);
  ops_.RepaintGraph();
}

void MethodsPart::SelectMethod(int command) {
  const int slot = MethodSlot(command);
  if (slot > ws_.settings.image.table.methodCount) return;  // no such item in the menu
  ws_.settings.image.table.currentMethod = static_cast<std::uint8_t>(slot);
  ApplyCurrentMethod();
}

void MethodsPart::InsertMethod() {
  MethodTable& table = ws_.settings.image.table;
  if (MethodTableFull(table)) {
    // Ten methods: nothing is inserted, and the operator learns why.
    ports_.boxes.MessageBox(kMethodTableFullText, kInsertMethodCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  MethodTextFields fields;
  // A name with a character the settings file cannot store brings the dialog back with
  // the name as typed, and says which character it is.
  for (;;) {
    if (!ports_.dialogs.Run(dialogs::kMethodInsert, fields)) return;
    const std::optional<std::string> bad = FirstCharacterOutsideLatin1(fields.text);
    if (!bad) break;
    ports_.boxes.MessageBox("The name cannot hold the character \"" + *bad +
                                "\": the settings file stores names in the letters of Western European "
                                "languages. Change the name or leave the character out.",
                            kInsertMethodCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  if (!marvane::InsertMethod(table, ws_.settings.method, fields.text)) {
    ports_.boxes.MessageBox(kNameRefused, kInsertMethodCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  RecordAudit(audit_,
              AuditChange(AuditAction::Created, AuditObject::Method, SettingsFilePath(ws_.startDirectory).string(),
                          "method \"" + table.methodNames[0].str() + "\"", std::nullopt, table.methodNames[0].str()));
  // The new top item; ApplyCurrentMethod gives it its text.
  ports_.menu.InsertMenuItem(MethodCommand(table.methodCount - 1), MethodCommand(table.methodCount), " ");
  ApplyCurrentMethod();
  // The name field holds 20 characters: a longer name is cut, and the operator learns so.
  const std::string kept = table.methodNames[0].str();
  if (kept != fields.text)
    ports_.boxes.MessageBox("A method name holds at most 20 characters: the method is named \"" + kept + "\".",
                            kInsertMethodCaption, MB_OK | MB_ICONINFORMATION);
}

void MethodsPart::DeleteMethod() {
  MethodTable& table = ws_.settings.image.table;
  if (!CanDeleteMethod(table)) return;  // the last method stays
  MethodTextFields fields;
  if (!ports_.dialogs.Run(dialogs::kMethodDelete, fields)) return;
  const int topCommand = MethodCommand(table.methodCount);
  // A number that does not parse or names no item ends the command without a word.
  MethodTable kept = table;
  if (marvane::DeleteMethod(kept, fields.text) != DeleteOutcome::Deleted) return;
  // The slot deleted is the first that changed.
  std::size_t slot = 0;
  while (slot + 1 < kMethodSlots && table.records[slot] == kept.records[slot] &&
         table.methodNames[slot] == kept.methodNames[slot])
    ++slot;
  const std::string item = "method \"" + table.methodNames[slot].str() + "\"";
  const std::optional<std::string> reason = AskChangeReason(audit_, ports_, "Delete " + item);
  if (!reason) return;
  std::string deleted;
  for (const auto& [field, value] : MethodFields(table.records[slot]))
    deleted += (deleted.empty() ? "" : "; ") + field + " " + value;
  table = kept;
  RecordAudit(audit_, AuditChange(AuditAction::Deleted, AuditObject::Method,
                                  SettingsFilePath(ws_.startDirectory).string(), item, deleted, std::nullopt, *reason));
  ports_.menu.RemoveMenuItem(topCommand);
  ApplyCurrentMethod();
}

}  // namespace marvane
