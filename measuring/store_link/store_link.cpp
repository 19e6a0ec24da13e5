#include "store_link/store_link.h"

#include <filesystem>
#include <system_error>

#include "measure/hardware_part.h"
#include "results/sequence_record.h"

namespace marvane {

StoreLink::StoreLink(StoreCourier& courier, std::string driverFile, const StoreClock& clock)
    : courier_(courier), driverFile_(std::move(driverFile)), clock_(clock) {}

void StoreLink::SequenceStarting(DeviceLibrary& device) {
  started_ = clock_.Now();
  moduleInfo_ = ModuleInfoText(device);
}

namespace {

std::string AbsolutePath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).string();
}

}  // namespace

std::optional<QueueItem> StoreLink::SequenceEnded(const SequenceRunner& runner, SequenceEnd end) {
  // An aborted sequence, or one that ended before its results, has none to keep.
  if (end == SequenceEnd::Aborted || end == SequenceEnd::DeviceFault || !runner.results()) return std::nullopt;
  QueueItem item;
  item.kind = QueueItem::Kind::SequenceFolder;
  item.path = AbsolutePath(runner.folder());
  item.context.instrument = ThisInstrument(driverFile_, moduleInfo_);
  item.context.person = ThisOperator();
  item.context.started = started_;
  item.context.ended = clock_.Now();
  courier_.Deliver({item});
  return item;
}

QueueItem StoreLink::CalibrationSaved(const std::filesystem::path& file, DeviceLibrary& device) {
  QueueItem item;
  item.kind = QueueItem::Kind::CalibrationFile;
  item.path = AbsolutePath(file);
  item.context.instrument = ThisInstrument(driverFile_, ModuleInfoText(device));
  item.context.person = ThisOperator();
  item.context.started = item.context.ended = clock_.Now();
  courier_.Deliver({item});
  return item;
}

}  // namespace marvane
