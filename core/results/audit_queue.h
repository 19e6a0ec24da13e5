#pragma once
// The audit entries that wait for the results store: a JSON file in the user's state
// folder beside the store's queue, written through WriteFileAtomically under its own lock
// (an "audit-queue.lock" beside it). An entry is put there when it is recorded, before
// anything else, and leaves it only once the store holds it; its key keeps a second
// sending from making a second entry. The lock is held only while the file is read or
// written, never while the store is asked, so that recording never waits on a store that
// does not answer.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_entry.h"
#include "common/atomic_file.h"
#include "results/results_store.h"
#include "results/store_queue.h"

namespace marvane {

inline constexpr const char* kAuditQueueFile = "audit-queue.json";

// The queue file in the state folder.
std::filesystem::path AuditQueuePath(const std::filesystem::path& stateFolder);

std::string EncodeAuditQueue(std::span<const AuditEntry> entries);
// Refuses, entries left as they were, a text that is not the queue's JSON, with the reason.
bool DecodeAuditQueue(std::string_view text, std::vector<AuditEntry>& entries, std::string& error);

// The entries waiting in file (none when it does not exist). A file that cannot be read
// is set aside as FILE.damaged, said in note, and the queue starts empty.
FileResult ReadAuditQueue(const std::filesystem::path& file, std::vector<AuditEntry>& entries, std::string& note);
// Adds entries at the end of the queue in file.
FileResult QueueAuditEntries(const std::filesystem::path& file, std::span<const AuditEntry> entries, std::string& note);

struct AuditDelivery {
  bool storeOpened = false;
  bool unreachable = false;  // the store did not answer: what waits stays
  int written = 0;
  int alreadyStored = 0;  // the store held them already: taken off the queue
  int kept = 0;           // still waiting
  FileResult queueFile;   // the queue could not be read or written: said here
  std::string message;    // for the operator; empty when everything went in
};

// "The results store does not answer: REASON; the audit trail's entries are kept and
// will be sent when it answers"
std::string AuditNoAnswerMessage(const std::string& reason);

// Sends what waits in file to store in one transaction, in its order, and takes off the
// queue what the store now holds (entries queued meanwhile stay).
AuditDelivery SendAuditQueue(const std::filesystem::path& file, ResultsStore& store);
// The same, opening the store only when something waits.
AuditDelivery DeliverAuditQueue(const std::filesystem::path& file, const StoreOpener& open);

}  // namespace marvane
