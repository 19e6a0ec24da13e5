#pragma once
// The journal of one run as it is written: the caller (the window's thread, in the tick)
// appends records into memory and never waits on the disk; a writer thread of the
// journal's own takes them on its own rounds, writes them, flushes and syncs at least
// once a second, and reports a failure through a status the caller polls.
//
// The file is made under a temporary name, locked, given its header and synced, and
// only then renamed to its journal name, so that a scanner never finds a journal
// without its header or without its lock. After a failed write or sync the writer cuts
// the file back to what was last synced and writes everything since again on its next
// try, so a journal that could not be written for a while is whole again once the disk
// takes it; the points stay in memory meanwhile.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "data/point_series.h"
#include "journal/journal_format.h"

namespace marvane {

// The system calls the writer makes on the journal's file; tests put in their own to
// make them fail or wait. Each returns 0 or the errno.
class JournalIo {
 public:
  virtual ~JournalIo() = default;
  virtual int WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset);
  virtual int Sync(int fd);
};

// Where a run's journal goes: the state folder, and the start-up folder its name and
// header carry.
struct JournalPlace {
  std::filesystem::path stateFolder;
  std::filesystem::path startFolder;
};

struct JournalFailure {
  std::filesystem::path path;  // the journal, or the state folder when no journal could be made
  int code = 0;                // the errno; 0 when it did not come from the system
  std::string reason;
  bool diskFull() const;  // no space, or the quota is used up
};

class RunJournal {
 public:
  struct Options {
    std::chrono::milliseconds syncInterval{250};    // the writer's round while all goes well
    std::chrono::milliseconds retryInterval{1000};  // after a failure
    JournalIo* io = nullptr;                        // null: the system's calls
  };

  // Starts the writer, which makes the file in the state folder (and the folder itself).
  RunJournal(JournalPlace place, const MethodRecord& method, std::int64_t startMs, Options options);
  RunJournal(JournalPlace place, const MethodRecord& method, std::int64_t startMs);
  // Writes what is still pending (one try), closes the journal and waits for the writer.
  // The journal stays: a run that ends so is offered for recovery at the next start.
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // AddPoint, AddMark, Retire, WaitUntilSynced and the destructor are called on one
  // thread, the caller's.
  //
  // A copy into memory; never waits, not even for the mutex: the writer takes it on its
  // next round.
  void AddPoint(const DataPoint& point);
  // A pause, resume or stop; the writer is woken to write it at once.
  void AddMark(JournalRecordKind kind, std::int64_t timeMs);
  // The run's data was saved or let go by the operator: the writer removes the journal
  // and ends. Nothing added afterwards is written.
  void Retire();

  // The first failure since the journal was made, handed out once.
  std::optional<JournalFailure> TakeFailure();
  // The writer's last try failed: the journal is not whole on the disk (it is again once
  // a try succeeds).
  bool failing() const { return failing_.load(); }
  // The journal's name once the writer has made it; empty before.
  std::filesystem::path path() const;
  // The writer thread has ended (after Retire).
  bool finished() const { return finished_.load(); }
  // Waits until everything added so far is synced, at most timeout; true when it is.
  bool WaitUntilSynced(std::chrono::milliseconds timeout);

 private:
  void Writer();
  // A point record on its way to pending_, handed over without a lock.
  struct StagedPoint {
    std::array<std::uint8_t, kPointRecordBytes> record;
    StagedPoint* next = nullptr;
  };
  // Moves the staged points, in the order they were added, to pending_; mutex_ held.
  void TakeStagedLocked();
  // Appends record, after what was staged, to what the writer takes; mutex_ held.
  void AppendLocked(std::span<const std::uint8_t> record);
  bool Make();
  bool WriteUnsynced();
  bool Publish();
  void Fail(int code, const std::string& reason, const std::filesystem::path& path);

  const JournalPlace place_;
  const std::string folderText_;
  const std::int64_t startMs_;
  const Options options_;
  JournalIo& io_;

  // Shared with the writer, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable synced_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t bytesAdded_ = 0;
  std::uint64_t bytesSynced_ = 0;
  bool markPending_ = false;
  bool retire_ = false;
  bool stop_ = false;
  std::optional<JournalFailure> failure_;
  bool failureTaken_ = false;
  std::filesystem::path path_;

  // Points added and not yet taken, newest first: the caller pushes, whoever holds mutex_
  // takes them all at once.
  std::atomic<StagedPoint*> staged_{nullptr};
  std::atomic<bool> failing_{false};

  // The writer's own.
  int fd_ = -1;
  std::string temporaryName_;           // the file's name until it is published
  bool published_ = false;              // renamed to its journal name
  std::vector<std::uint8_t> unsynced_;  // added, not yet synced: written again after a failure
  off_t syncedLength_ = 0;
  std::uint64_t syncedTotal_ = 0;
  bool failedLastTry_ = false;

  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace marvane
