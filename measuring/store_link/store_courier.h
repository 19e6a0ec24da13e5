#pragma once
// Takes finished sequences and calibrations to the results store without the caller
// waiting: each delivery (DeliverToStore: into the queue file first, then the store) runs
// on a thread of the courier's own, since opening a shared store can take the network's
// time; what each delivery ended with comes back through TakeReports on the caller's
// thread. The window's thread never waits on the store; marvane-tool waits with Finish.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "results/store_queue.h"

namespace marvane {

class StoreCourier {
 public:
  // Deliveries go through the queue file queueFile to the store open reaches; with a
  // sender, each record written gets its audit entry (its clock must outlive the courier).
  StoreCourier(std::filesystem::path queueFile, StoreOpener open, std::optional<AuditSender> sender = std::nullopt);
  // Waits for the delivery under way (the store's own time limits bound it); the items of
  // those not begun are put into the queue file unsent, for the next start to send.
  ~StoreCourier();
  StoreCourier(const StoreCourier&) = delete;
  StoreCourier& operator=(const StoreCourier&) = delete;

  // Queues items and sends the whole queue, in turn behind earlier deliveries; never waits.
  // Answers the delivery's number: the n-th delivery asked for is the n-th reported.
  std::uint64_t Deliver(std::vector<QueueItem> items);
  // Sends what the queue holds (at start-up, or when the operator asks).
  std::uint64_t SendQueued() { return Deliver({}); }

  // The deliveries that ended since the last call, in their order.
  std::vector<Delivery> TakeReports();
  // True while a delivery waits or runs.
  bool Busy() const;
  // Waits until every delivery asked for has ended.
  void Finish();

 private:
  void Work();

  std::filesystem::path queueFile_;
  StoreOpener open_;
  std::optional<AuditSender> sender_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<QueueItem>> waiting_;
  std::vector<Delivery> reports_;
  std::uint64_t asked_ = 0;  // deliveries asked for so far
  bool running_ = false;     // a delivery is under way
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace marvane
