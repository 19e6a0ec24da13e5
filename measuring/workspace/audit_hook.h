#pragma once
// What a part of the window does with the audit trail where it changes a record: asks for
// the reason where the lab requires one (the small dialog "AUDIT_REASON": a short text,
// refused when empty) and records the change. Each part takes the trail through an
// optional setter; without one nothing is asked and nothing recorded.

#include <cstddef>
#include <optional>
#include <string>

#include "audit/audit_trail.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"

namespace marvane {

inline constexpr const char* kAuditReasonCaption = "Reason for the change";
// The longest reason taken, in bytes of UTF-8: a short text, not a report.
inline constexpr std::size_t kAuditReasonMax = 500;

// The fields of "AUDIT_REASON": the change in words, shown, and the reason, typed.
struct AuditReasonFields : DialogFields {
  std::string change;  // "Delete method \"Nitrate\""
  std::string reason;
};

// The reason as it is kept: spaces and line ends around it taken off; nothing for a text
// longer than kAuditReasonMax, or empty then where a reason is required (why in refusal).
// An empty reason where none is required (a signature's) is "".
std::optional<std::string> TakeAuditReason(const std::string& typed, std::string& refusal, bool required = true);

// The reason for change: asked where trail requires one, again with the text kept until
// it is taken; empty where none is required. Nothing when the operator cancelled: the
// change is then not made.
std::optional<std::string> AskChangeReason(AuditTrail* trail, WindowPorts& ports, const std::string& change);

// Records entry where there is a trail.
void RecordAudit(AuditTrail* trail, AuditEntry entry);

}  // namespace marvane
