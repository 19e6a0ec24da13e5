#include "store_link/sequence_store_link.h"

#include <system_error>

#include "measure/hardware_part.h"
#include "results/sequence_record.h"

namespace marvane {

SequenceStoreLink::SequenceStoreLink(StoreCourier& courier, std::string driverFile, const StoreClock& clock)
    : courier_(courier), driverFile_(std::move(driverFile)), clock_(clock) {}

void SequenceStoreLink::SequenceStarting(DeviceLibrary& device) {
  started_ = clock_.Now();
  moduleInfo_ = ModuleInfoText(device);
}

std::optional<QueueItem> SequenceStoreLink::SequenceEnded(const SequenceRunner& runner, SequenceEnd end) {
  // An aborted sequence, or one that ended before its results, has none to keep.
  if (end == SequenceEnd::Aborted || end == SequenceEnd::DeviceFault || !runner.results()) return std::nullopt;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(runner.folder(), ec);
  QueueItem item;
  item.kind = QueueItem::Kind::SequenceFolder;
  item.path = (ec ? runner.folder() : folder).string();
  item.context.instrument = ThisInstrument(driverFile_, moduleInfo_);
  item.context.person = ThisOperator();
  item.context.started = started_;
  item.context.ended = clock_.Now();
  courier_.Deliver({item});
  return item;
}

}  // namespace marvane
