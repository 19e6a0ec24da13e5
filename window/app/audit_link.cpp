#include "app/audit_link.h"

#include "units/value_text.h"

namespace marvane {

std::string AuditLink::RunItem() const {
  const MethodTable& table = ws_.settings.image.table;
  return "method \"" + table.methodNames[table.currentMethod].str() + "\", period " +
         ShortestNumberText(ws_.method().period.ToDouble()) + " s";
}

void AuditLink::Record(AuditAction action, AuditObject object, const std::filesystem::path& file,
                       const std::string& item, std::optional<std::string> newValue) {
  if (audit_ != nullptr)
    audit_->Record(AuditChange(action, object, file.string(), item, std::nullopt, std::move(newValue)));
}

void AuditLink::RunStarted(const MethodRecord& method) {
  journal_.RunStarted(method);
  Record(AuditAction::Started, AuditObject::Run, {}, RunItem());
}

void AuditLink::RunPaused() {
  journal_.RunPaused();
  Record(AuditAction::Paused, AuditObject::Run, {}, RunItem());
}

void AuditLink::RunResumed() {
  journal_.RunResumed();
  Record(AuditAction::Resumed, AuditObject::Run, {}, RunItem());
}

void AuditLink::RunStopped() {
  journal_.RunStopped();
  Record(AuditAction::Stopped, AuditObject::Run, {}, RunItem() + ", " + std::to_string(ws_.series.size()) + " points");
}

void AuditLink::DataSaved() {
  journal_.DataSaved();
  const std::filesystem::path& file = ws_.document.dataPath;
  Record(AuditAction::Created, AuditObject::File, file, "data file, " + std::to_string(ws_.series.size()) + " points",
         AuditFileDigest(file.string()));
}

void AuditLink::DataExported(const std::filesystem::path& file) {
  const std::string source = ws_.document.untitled ? "unsaved data" : ws_.document.dataPath.string();
  Record(AuditAction::Exported, AuditObject::File, file, "text export of " + source, AuditFileDigest(file.string()));
}

void AuditLink::Recovered() {
  Record(AuditAction::Recovered, AuditObject::Run, {},
         RunItem() + ", " + std::to_string(ws_.series.size()) + " points, from the run journal");
}

}  // namespace marvane
