#pragma once
// The results store seen from the main window: each finished sequence and each
// calibration saved in the calibration window goes to the courier, which queues it and
// sends it on a thread of its own. What waits in the queue is sent at the set-up, on Work
// menu "Send results to the store" (210), and again every few minutes while the store
// does not answer, so that an overnight sequence reaches a store that came back at night.
// What a delivery ended with is told once: a fault when it is new, the store's answering
// again after one, and every outcome of a sending the operator asked for.

#include <cstdint>
#include <optional>
#include <string>

#include "calibration_window/calibration_window_logic.h"
#include "device/clock.h"
#include "sequence_window/sequence_window_logic.h"
#include "store_link/store_courier.h"
#include "store_link/store_link.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"

namespace marvane {

inline constexpr const char* kStoreCaption = "Results store";

class StorePart {
 public:
  // A queue the store did not take is tried again after this long.
  static constexpr double kRetryMs = 5 * 60 * 1000.0;

  StorePart(WindowPorts& ports, DeviceLibrary& device, const Clock& clock, SequenceWindow& sequences,
            CalibrationWindow& calibration);
  ~StorePart();
  StorePart(const StorePart&) = delete;
  StorePart& operator=(const StorePart&) = delete;

  void Register(CommandTable& table);
  // The courier results take (none by default: then nothing goes to a store), with the
  // device library's file (empty for the simulation) and the store's clock. courier and
  // storeClock must outlive the part.
  void SetCourier(StoreCourier* courier, std::string driverFile, const StoreClock& storeClock);
  // At the set-up: what an earlier start left in the queue is sent.
  void SetUp();
  // About once a second: tells what deliveries ended with, and tries a queue the store
  // did not take again once kRetryMs have passed.
  void CheckReports();

 private:
  void Tell(const Delivery& delivery, bool asked);

  WindowPorts& ports_;
  DeviceLibrary& device_;
  const Clock& clock_;
  SequenceWindow& sequences_;
  CalibrationWindow& calibration_;
  StoreCourier* courier_ = nullptr;
  std::optional<StoreLink> link_;
  std::uint64_t reported_ = 0;       // deliveries reported so far
  std::uint64_t asked_ = 0;          // the last delivery the operator asked for
  std::optional<double> retryAtMs_;  // the queue waits for a store that did not answer
  std::string lastFault_;            // told already; not told again until it changes
};

}  // namespace marvane
