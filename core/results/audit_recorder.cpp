#include "results/audit_recorder.h"

namespace marvane {

StoreAuditTrail::StoreAuditTrail(Options options) : options_(std::move(options)) {
  if (options_.clock == nullptr) options_.clock = &SystemStoreClock();
  // What an earlier run left in the queue goes at once, behind the start.
  pending_ = options_.background;
  if (options_.background) sender_ = std::thread([this] { SenderLoop(); });
}

StoreAuditTrail::~StoreAuditTrail() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (sender_.joinable()) sender_.join();
}

AuditEntry StoreAuditTrail::Record(AuditEntry entry) {
  StampAuditEntry(entry, options_.author, options_.clock->Now());
  std::vector<AuditEntry> batch;
  {
    std::lock_guard lock(mutex_);
    batch = std::move(unqueued_);
    unqueued_.clear();
  }
  batch.push_back(entry);
  std::string note;
  const FileResult queued = QueueAuditEntries(options_.queueFile, batch, note);
  if (!note.empty()) Tell(note);
  if (!queued) {
    {
      std::lock_guard lock(mutex_);
      unqueued_.insert(unqueued_.begin(), batch.begin(), batch.end());
    }
    Tell("The audit trail's entries cannot be kept in " + options_.queueFile.string() + ": " + queued.error +
         "; they are held in memory until they can");
  }
  if (options_.background) {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wake_.notify_all();
  } else {
    Send();
  }
  return entry;
}

AuditDelivery StoreAuditTrail::Send() {
  {
    // What the queue file could not take is tried there first.
    std::vector<AuditEntry> batch;
    {
      std::lock_guard lock(mutex_);
      batch = std::move(unqueued_);
      unqueued_.clear();
    }
    std::string note;
    if (!batch.empty() && !QueueAuditEntries(options_.queueFile, batch, note)) {
      std::lock_guard lock(mutex_);
      unqueued_.insert(unqueued_.begin(), batch.begin(), batch.end());
    }
  }
  AuditDelivery delivery;
  if (!options_.open) return delivery;
  delivery = DeliverAuditQueue(options_.queueFile, options_.open);
  if (!delivery.message.empty()) {
    Tell(delivery.message);
  } else {
    std::lock_guard lock(mutex_);
    failing_ = false;
  }
  return delivery;
}

void StoreAuditTrail::SenderLoop() {
  std::unique_lock lock(mutex_);
  bool retry = false;
  for (;;) {
    if (retry) {
      wake_.wait_for(lock, options_.retry, [this] { return pending_ || stopping_; });
    } else {
      wake_.wait(lock, [this] { return pending_ || stopping_; });
    }
    if (stopping_) return;
    pending_ = options_.background;
    lock.unlock();
    const AuditDelivery delivery = Send();
    lock.lock();
    // What is still waiting is tried again after a while, or at the next entry.
    retry = delivery.kept > 0 || !unqueued_.empty();
  }
}

void StoreAuditTrail::Tell(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    if (failing_) return;
    failing_ = true;
  }
  if (options_.told) options_.told(message);
}

}  // namespace marvane
