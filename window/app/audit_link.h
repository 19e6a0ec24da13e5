#pragma once
// What the audit trail hears of the measurement: each run started, paused, resumed and
// stopped (RunListener), each data file saved or exported (DocumentEvents), a run taken
// back from its journal; everything is handed on to the run journal as it comes.

#include <filesystem>

#include "audit/audit_trail.h"
#include "run_journal/journal_link.h"

namespace marvane {

class AuditLink final : public RunListener, public DocumentEvents {
 public:
  AuditLink(const Workspace& ws, JournalLink& journal) : ws_(ws), journal_(journal) {}
  void SetAuditTrail(AuditTrail* trail) { audit_ = trail; }

  void RunStarted(const MethodRecord& method) override;
  void PointAdded(const DataPoint& point) override { journal_.PointAdded(point); }
  void RunPaused() override;
  void RunResumed() override;
  void RunStopped() override;
  void TickEnded() override { journal_.TickEnded(); }
  void DataSaved() override;
  void DataDiscarded() override { journal_.DataDiscarded(); }
  void DataExported(const std::filesystem::path& file) override;
  // The data of a run the program did not survive was taken back from its journal.
  void Recovered();

 private:
  void Record(AuditAction action, AuditObject object, const std::filesystem::path& file, const std::string& item,
              std::optional<std::string> newValue = std::nullopt);
  // "method "Nitrate", period 0.5 s": the run's method as the trail names it.
  std::string RunItem() const;

  const Workspace& ws_;
  JournalLink& journal_;
  AuditTrail* audit_ = nullptr;
};

}  // namespace marvane
