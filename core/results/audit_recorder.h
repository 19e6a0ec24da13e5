#pragma once
// The audit trail of the program and of marvane-tool: an AuditTrail that stamps each
// entry with who and when, puts it into the user's audit queue (audit_queue.h) before
// anything else, and sends the queue to the results store: at once (marvane-tool), or on
// a thread of its own (the program), so that recording never waits on a store that does
// not answer. What does not reach the store waits in the queue for the next sending: at
// the next entry, a minute later, at the trail's start on its thread (what an earlier run
// left), or marvane-tool store send.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audit/audit_trail.h"
#include "results/audit_queue.h"
#include "results/store_queue.h"
#include "units/store_time.h"

namespace marvane {

class StoreAuditTrail final : public AuditTrail {
 public:
  struct Options {
    std::filesystem::path queueFile;    // AuditQueuePath of the user's state folder
    StoreOpener open;                   // the store; without one the entries only wait
    const StoreClock* clock = nullptr;  // the system's clock when none is given
    AuditAuthor author;
    bool reasonsRequired = false;
    bool background = false;  // send on a thread of the trail's own
    // Told when entries could not be queued or sent (once until a sending goes through
    // again); on the sending thread.
    std::function<void(const std::string& message)> told;
    // How long the sender waits before it tries again after a failure.
    std::chrono::milliseconds retry{60000};
  };

  explicit StoreAuditTrail(Options options);
  // Lets the sender finish the sending under way.
  ~StoreAuditTrail() override;
  StoreAuditTrail(const StoreAuditTrail&) = delete;
  StoreAuditTrail& operator=(const StoreAuditTrail&) = delete;

  AuditEntry Record(AuditEntry entry) override;
  bool ReasonsRequired() const override { return options_.reasonsRequired; }

  // Sends what waits now, on the caller's thread.
  AuditDelivery Send();

 private:
  void SenderLoop();
  void Tell(const std::string& message);

  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stopping_ = false;
  bool failing_ = false;  // the last sending or queueing failed and was told
  // Entries the queue file could not take (its disk full): kept here and tried again.
  std::vector<AuditEntry> unqueued_;
  std::thread sender_;
};

}  // namespace marvane
