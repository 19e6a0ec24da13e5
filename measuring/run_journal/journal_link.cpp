#include "run_journal/journal_link.h"

#include <chrono>

namespace marvane {

void JournalLink::RunStarted(const MethodRecord& method) {
  journal_.RunStarted(method, std::chrono::system_clock::now());
}

void JournalLink::PointAdded(const DataPoint& point) { journal_.PointAdded(point); }

}  // namespace marvane
