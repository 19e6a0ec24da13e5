#pragma once
// The audit trail as the window's logic and marvane-tool reach it: a narrow port that
// takes what was done (an AuditEntry made with AuditChange) and says whether the lab asks
// a reason for changes. In the program it is the results store's trail, which stamps the
// entry with who and when and keeps it until the store holds it (results/audit_recorder.h);
// tests fake it.

#include "audit/audit_entry.h"

namespace marvane {

class AuditTrail {
 public:
  virtual ~AuditTrail() = default;
  // Records entry; gives it back as recorded (stamped with its key, time, author and the
  // program's version). Never fails: what cannot reach the store waits for it.
  virtual AuditEntry Record(AuditEntry entry) = 0;
  // True where the lab asks a reason for every change to a method, the device settings or
  // a calibration ([audit] reasons = required in marvane.conf).
  virtual bool ReasonsRequired() const = 0;
};

}  // namespace marvane
