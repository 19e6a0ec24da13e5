#pragma once
// What waits for the results store: the sequences and calibrations that could not be sent
// when they were finished, kept as their folders and files (which hold the results) with
// what those cannot tell (RecordContext). The queue is a small JSON file in the user's
// state folder, written through WriteFileAtomically under a lock, so that two copies of
// the program of one user never lose each other's entries. Everything finished goes into
// the queue first and leaves it only once the store holds it, so that a crash or a store
// that does not answer loses nothing; the key of each record keeps a second sending from
// making a second copy.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_entry.h"
#include "common/atomic_file.h"
#include "results/results_record.h"
#include "results/results_store.h"

namespace marvane {

inline constexpr const char* kStoreQueueFile = "store-queue.json";

struct QueueItem {
  enum class Kind { SequenceFolder, CalibrationFile };
  Kind kind = Kind::SequenceFolder;
  std::string path;  // the sequence's folder, or the calibration file; absolute
  RecordContext context;
  std::string lastError;  // why the last sending did not take it
  friend bool operator==(const QueueItem&, const QueueItem&) = default;
};

struct StoreQueue {
  std::vector<QueueItem> items;  // oldest first
  friend bool operator==(const StoreQueue&, const StoreQueue&) = default;
};

std::string EncodeStoreQueue(const StoreQueue& queue);
// Refuses, queue left as it was, a text that is not the queue's JSON, with the reason.
bool DecodeStoreQueue(std::string_view text, StoreQueue& queue, std::string& error);

// Adds item, or replaces the entry of the same kind and path (its context is the newer one).
void AddToQueue(StoreQueue& queue, QueueItem item);

// An exclusive lock (flock) on lockFile, made when missing, held while the object lives:
// what two copies of the program of one user share in the state folder is changed by one
// at a time.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  const FileResult& Locked() const { return lock_; }

 private:
  int fd_ = -1;
  FileResult lock_;
};

// A queue file that cannot be read is moved aside as FILE.damaged (its content stays for
// the lab) and the queue starts empty: the note says so, naming both; what is queued
// there still waits ("what" names it: "the queue of the results store").
FileResult SetAsideDamagedQueue(const std::filesystem::path& file, const std::string& reason, const std::string& what,
                                const std::string& remedy, std::string& note);

// The queue file, held under its lock (a "store-queue.lock" beside it, flock) while the
// object lives. A missing file is an empty queue; a damaged one is set aside as
// "store-queue.json.damaged" (its folders are still on disk, for store import) and
// the queue starts empty, with a note in Load's result.
class QueueFile {
 public:
  explicit QueueFile(std::filesystem::path file);
  QueueFile(const QueueFile&) = delete;
  QueueFile& operator=(const QueueFile&) = delete;
  const FileResult& Locked() const { return lock_.Locked(); }
  FileResult Load(StoreQueue& queue, std::string& note);
  FileResult Save(const StoreQueue& queue);

 private:
  std::filesystem::path file_;
  FileLock lock_;
};

// The queue file in the state folder.
std::filesystem::path StoreQueuePath(const std::filesystem::path& stateFolder);

// "The results store does not answer: REASON; the results are kept in the sequence folder
// and will be sent when it answers"
std::string StoreNoAnswerMessage(const std::string& reason);

struct SendReport {
  int written = 0;
  int alreadyStored = 0;  // the store held them already: taken off the queue
  int kept = 0;           // still in the queue
  bool unreachable = false;
  std::vector<std::string> messages;  // one a record that was not sent, and why
};

// Who sends, for the audit entry that each record written to the store gets in its own
// transaction ("sent", the sequence's folder or the calibration's file).
struct AuditSender {
  AuditAuthor author;
  const StoreClock* clock = nullptr;
};

// The audit entry that says the record of item went into store.
AuditEntry SentEntry(const QueueItem& item, const std::string& key, const ResultsStore& store);

// Sends the queue's records in order and takes off it what the store now holds. A record
// whose folder or file cannot be read stays, with its reason, and the rest go on; a store
// that stops answering keeps that record and every later one. With a sender, each record
// written gets its audit entry.
SendReport SendQueue(StoreQueue& queue, ResultsStore& store, const AuditSender* sender = nullptr);

// Opens the store that is configured; the store wing gives it (OpenConfiguredStore).
using StoreOpener = std::function<StoreOpenResult()>;

struct Delivery {
  SendReport report;
  FileResult queueWrite;  // the queue file could not be read or written: said here
  bool storeOpened = false;
  std::string message;  // for the operator; empty when everything went in
};

// Puts items into the queue file without sending them (what a program that ends before
// it could send leaves for the next start).
FileResult AddToQueueFile(std::span<const QueueItem> items, const std::filesystem::path& queueFile);

// The one way to the store: items are put into the queue file first, then the store is
// opened and the whole queue sent; what is not sent stays queued, and message says so
// (StoreNoAnswerMessage where the store did not answer).
Delivery DeliverToStore(std::span<const QueueItem> items, const std::filesystem::path& queueFile,
                        const StoreOpener& open, const AuditSender* sender = nullptr);

}  // namespace marvane
