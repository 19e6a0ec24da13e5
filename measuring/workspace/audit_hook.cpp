#include "workspace/audit_hook.h"

#include "workspace/dialogs.h"

namespace marvane {

std::optional<std::string> TakeAuditReason(const std::string& typed, std::string& refusal, bool required) {
  const std::size_t first = typed.find_first_not_of(" \t\r\n");
  if (first == std::string::npos && !required) return std::string();
  if (first == std::string::npos) {
    refusal = "A reason is required for this change. Type a short text, or Cancel to leave it unchanged.";
    return std::nullopt;
  }
  const std::string reason = typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
  if (reason.size() > kAuditReasonMax) {
    refusal = "The reason is " + std::to_string(reason.size()) + " characters long; at most " +
              std::to_string(kAuditReasonMax) + " are kept. Shorten it.";
    return std::nullopt;
  }
  return reason;
}

std::optional<std::string> AskChangeReason(AuditTrail* trail, WindowPorts& ports, const std::string& change) {
  if (trail == nullptr || !trail->ReasonsRequired()) return std::string();
  AuditReasonFields fields;
  fields.change = change;
  for (;;) {
    if (!ports.dialogs.Run(dialogs::kAuditReason, fields)) return std::nullopt;
    std::string refusal;
    if (std::optional<std::string> reason = TakeAuditReason(fields.reason, refusal)) return reason;
    ports.boxes.MessageBox(refusal, kAuditReasonCaption, MB_OK | MB_ICONEXCLAMATION);
  }
}

void RecordAudit(AuditTrail* trail, AuditEntry entry) {
  if (trail != nullptr) trail->Record(std::move(entry));
}

}  // namespace marvane
