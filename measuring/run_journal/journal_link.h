#pragma once
// What the run journal hears: the run control's starts, points, pauses and stops, and the
// document's saves and discards.

#include "measure/run_control.h"
#include "run_journal/document_events.h"
#include "run_journal/journal_part.h"

namespace marvane {

class JournalLink final : public RunListener, public DocumentEvents {
 public:
  explicit JournalLink(JournalPart& journal) : journal_(journal) {}

  void RunStarted(const MethodRecord& method) override;
  // The point goes into memory; what the writer reports is taken on the way.
  void PointAdded(const DataPoint& point) override;
  void RunPaused() override { journal_.Paused(); }
  void RunResumed() override { journal_.Resumed(); }
  void RunStopped() override { journal_.Stopped(); }
  void TickEnded() override { journal_.Poll(); }
  void DataSaved() override { journal_.DataSaved(); }
  void DataDiscarded() override { journal_.DataDiscarded(); }

 private:
  JournalPart& journal_;
};

}  // namespace marvane
