#pragma once
// The way of finished results to the results store, the same in the window and in
// marvane-tool: the host tells the link when a sequence starts (its time, and the
// instrument as its modules describe themselves then) and when it has ended; a sequence
// whose results were made is then handed to the courier (its folder, with where, by whom
// and when it was measured), which queues it and sends it without the host waiting. A
// calibration saved on its own goes the same way.

#include <optional>
#include <string>

#include "device/device_library.h"
#include "results/results_record.h"
#include "results/store_time.h"
#include "sequences/sequence_runner.h"
#include "store_link/store_courier.h"

namespace marvane {

class StoreLink {
 public:
  // driverFile: the device library's file, empty for the built-in simulation; clock: the
  // store's times (a set clock in tests).
  StoreLink(StoreCourier& courier, std::string driverFile, const StoreClock& clock);

  // Before the runner starts: the start time, and the modules' descriptions (asked of
  // device, each question as long as a call of the device thread may wait).
  void SequenceStarting(DeviceLibrary& device);
  // After the runner ended: results that were made (the whole sequence measured, its
  // results written, whether their tests flag rows or not) go to the store. Answers the
  // item handed over, nothing when the sequence gave no results.
  std::optional<QueueItem> SequenceEnded(const SequenceRunner& runner, SequenceEnd end);
  // A calibration file saved from the calibration window, made now on this instrument.
  QueueItem CalibrationSaved(const std::filesystem::path& file, DeviceLibrary& device);

 private:
  StoreCourier& courier_;
  std::string driverFile_;
  const StoreClock& clock_;
  StoreTime started_;
  std::string moduleInfo_;
};

}  // namespace marvane
