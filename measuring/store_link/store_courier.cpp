#include "store_link/store_courier.h"

#include <utility>

namespace marvane {

StoreCourier::StoreCourier(std::filesystem::path queueFile, StoreOpener open, std::optional<AuditSender> sender)
    : queueFile_(std::move(queueFile)),
      open_(std::move(open)),
      sender_(std::move(sender)),
      thread_([this] { Work(); }) {}

StoreCourier::~StoreCourier() {
  std::deque<std::vector<QueueItem>> notBegun;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    notBegun.swap(waiting_);
  }
  changed_.notify_all();
  thread_.join();
  // Nothing finished is lost: what was not sent waits in the queue for the next start.
  for (const std::vector<QueueItem>& items : notBegun) static_cast<void>(AddToQueueFile(items, queueFile_));
}

std::uint64_t StoreCourier::Deliver(std::vector<QueueItem> items) {
  std::uint64_t number = 0;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    waiting_.push_back(std::move(items));
    number = ++asked_;
  }
  changed_.notify_all();
  return number;
}

std::vector<Delivery> StoreCourier::TakeReports() {
  const std::lock_guard lock(mutex_);
  std::vector<Delivery> taken;
  taken.swap(reports_);
  return taken;
}

bool StoreCourier::Busy() const {
  const std::lock_guard lock(mutex_);
  return running_ || !waiting_.empty();
}

void StoreCourier::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !running_ && waiting_.empty(); });
}

void StoreCourier::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, nothing left that was asked for
    std::vector<QueueItem> items = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    lock.unlock();
    Delivery delivery = DeliverToStore(items, queueFile_, open_, sender_ ? &*sender_ : nullptr);
    lock.lock();
    running_ = false;
    reports_.push_back(std::move(delivery));
    changed_.notify_all();
  }
}

}  // namespace marvane
