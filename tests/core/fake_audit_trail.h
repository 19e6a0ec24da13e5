#pragma once
// An audit trail for the window's tests: keeps every entry as recorded (stamped as the
// program's trail stamps it, with a set time and author), and asks reasons when told to.

#include <string>
#include <vector>

#include "audit/audit_trail.h"
#include "fake_window.h"
#include "workspace/audit_hook.h"

namespace marvane::test {

class FakeAuditTrail final : public AuditTrail {
 public:
  AuditEntry Record(AuditEntry entry) override {
    StampAuditEntry(entry, AuditAuthor{"jdoe", "Jane Doe"},
                    StoreTime{1798761600 + static_cast<int>(entries.size()), 60});
    entries.push_back(entry);
    return entry;
  }
  bool ReasonsRequired() const override { return reasonsRequired; }

  // The entries with action, in order.
  std::vector<AuditEntry> Of(AuditAction action) const {
    std::vector<AuditEntry> out;
    for (const AuditEntry& e : entries)
      if (e.action == action) out.push_back(e);
    return out;
  }

  std::vector<AuditEntry> entries;
  bool reasonsRequired = false;
};

// "AUDIT_REASON" answers OK with reason typed (or Cancel); shown collects what it showed.
inline void AnswerReason(FakeWindow& win, std::string reason, bool ok = true,
                         std::vector<std::string>* shown = nullptr) {
  win.dialogScripts[Dialog::AuditReason].push_back([=](DialogFields& f) {
    auto& fields = dynamic_cast<AuditReasonFields&>(f);
    if (shown != nullptr) shown->push_back(fields.change);
    fields.reason = reason;
    return ok;
  });
}

}  // namespace marvane::test
