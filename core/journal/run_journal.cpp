#include "journal/run_journal.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/atomic_file.h"
#include "journal/journal_files.h"

namespace marvane {

namespace fs = std::filesystem;

int JournalIo::WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

int JournalIo::Sync(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

bool JournalFailure::diskFull() const { return code == ENOSPC || code == EDQUOT; }

namespace {

JournalIo systemIo;

// Room for a few seconds of points at the shortest period without growing in the tick.
constexpr std::size_t kPendingReserve = 64 * 1024;

}  // namespace

RunJournal::RunJournal(JournalPlace place, const MethodRecord& method, std::int64_t startMs)
    : RunJournal(std::move(place), method, startMs, Options{}) {}

RunJournal::RunJournal(JournalPlace place, const MethodRecord& method, std::int64_t startMs, Options options)
    : place_(std::move(place)),
      folderText_(StartFolderText(place_.startFolder)),
      startMs_(startMs),
      options_(options),
      io_(options.io != nullptr ? *options.io : systemIo) {
  pending_ = EncodeJournalHeader({startMs_, folderText_, method});
  bytesAdded_ = pending_.size();
  pending_.reserve(kPendingReserve);
  if (pending_.empty()) {
    Fail(ENAMETOOLONG, "the name of the start-up folder is too long for a journal", place_.startFolder);
    finished_ = true;
    return;
  }
  if (place_.stateFolder.empty()) {
    Fail(0, "there is no home folder to keep a journal in", place_.stateFolder);
    finished_ = true;
    return;
  }
  thread_ = std::thread([this] { Writer(); });
}

RunJournal::~RunJournal() {
  {
    std::lock_guard lock(mutex_);
    AppendLocked({});
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RunJournal::TakeStagedLocked() {
  StagedPoint* newestFirst = staged_.exchange(nullptr, std::memory_order_acquire);
  StagedPoint* oldestFirst = nullptr;
  while (newestFirst) {
    StagedPoint* next = newestFirst->next;
    newestFirst->next = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst) {
    const std::unique_ptr<StagedPoint> point(oldestFirst);
    oldestFirst = oldestFirst->next;
    if (retire_ || stop_) continue;
    pending_.insert(pending_.end(), point->record.begin(), point->record.end());
    bytesAdded_ += point->record.size();
  }
}

void RunJournal::AppendLocked(std::span<const std::uint8_t> record) {
  TakeStagedLocked();
  if (retire_ || stop_) return;
  pending_.insert(pending_.end(), record.begin(), record.end());
  bytesAdded_ += record.size();
}

void RunJournal::AddPoint(const DataPoint& point) {
  // No mutex at all: a thread put to sleep on one can take a millisecond to wake, more
  // than a tick may lose. The record goes onto a list the writer takes at its next round
  // (or a mark or a wait takes before its own record).
  auto staged = std::make_unique<StagedPoint>();
  EncodePointRecord(point, staged->record);
  StagedPoint* node = staged.release();
  node->next = staged_.load(std::memory_order_relaxed);
  while (!staged_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void RunJournal::AddMark(JournalRecordKind kind, std::int64_t timeMs) {
  std::array<std::uint8_t, kMarkRecordBytes> record;
  EncodeMarkRecord(kind, timeMs, record);
  {
    std::lock_guard lock(mutex_);
    AppendLocked(record);
    markPending_ = true;
  }
  wake_.notify_all();
}

void RunJournal::Retire() {
  {
    std::lock_guard lock(mutex_);
    retire_ = true;
    TakeStagedLocked();  // dropped, as retire_ is set
    pending_.clear();
  }
  wake_.notify_all();
}

std::optional<JournalFailure> RunJournal::TakeFailure() {
  // Called from the tick: like AddPoint it never waits for the writer; a failure found
  // while the writer holds the lock is taken at a later call.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  if (!failure_ || failureTaken_) return std::nullopt;
  failureTaken_ = true;
  return failure_;
}

std::filesystem::path RunJournal::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

bool RunJournal::WaitUntilSynced(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  AppendLocked({});
  const std::uint64_t target = bytesAdded_;
  markPending_ = true;
  wake_.notify_all();
  return synced_.wait_for(lock, timeout, [&] { return bytesSynced_ >= target; });
}

void RunJournal::Fail(int code, const std::string& reason, const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = JournalFailure{path, code, reason};
}

// Makes the file under a temporary name in the state folder, locked. The journal name
// is given only once the header is synced (Publish).
bool RunJournal::Make() {
  // The state folder holds what the runs measured: for its owner alone.
  if (const FileResult made = MakeStateFolder(place_.stateFolder); !made) {
    Fail(made.code, made.reason, place_.stateFolder);
    return false;
  }
  std::string name;
  const int fd = MakeTemporaryFile(place_.stateFolder, name);
  if (fd < 0) {
    const int err = errno;
    Fail(err, std::strerror(err), place_.stateFolder);
    return false;
  }
  // Nobody else knows this file yet, so the lock is free; it travels with the file to
  // its journal name.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(name.c_str());
    Fail(err, std::strerror(err), place_.stateFolder);
    return false;
  }
  fd_ = fd;
  temporaryName_ = name;
  return true;
}

bool RunJournal::WriteUnsynced() {
  if (unsynced_.empty()) return true;
  const fs::path shown = published_ ? fs::path(path()) : place_.stateFolder;
  // A failed try may have left part of a record beyond what was synced.
  if (failedLastTry_) {
    [[maybe_unused]] const int cut = ::ftruncate(fd_, syncedLength_);
  }
  int err = io_.WriteAt(fd_, unsynced_, syncedLength_);
  if (err == 0) err = io_.Sync(fd_);
  if (err != 0) {
    Fail(err, std::strerror(err), shown);
    return false;
  }
  syncedLength_ += static_cast<off_t>(unsynced_.size());
  syncedTotal_ += unsynced_.size();
  unsynced_.clear();
  return true;
}

// Gives the synced file its journal name (the first free one). The lock goes with the
// file.
bool RunJournal::Publish() {
  if (published_) return true;
  for (int attempt = 1;; ++attempt) {
    const fs::path name = place_.stateFolder / JournalFileName(folderText_, startMs_, attempt);
    const int err = MoveWithoutReplacing(temporaryName_, name);
    if (err == EEXIST && attempt < 100) continue;
    if (err != 0) {
      Fail(err, std::strerror(err), name);
      return false;
    }
    published_ = true;
    {
      std::lock_guard lock(mutex_);
      path_ = name;
    }
    if (const int synced = SyncFolder(place_.stateFolder); synced != 0) {
      Fail(synced, std::strerror(synced), place_.stateFolder);
      return false;
    }
    return true;
  }
}

void RunJournal::Writer() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto interval = failedLastTry_ ? options_.retryInterval : options_.syncInterval;
    wake_.wait_for(lock, interval, [&] { return stop_ || retire_ || markPending_; });
    markPending_ = false;
    if (retire_) break;
    const bool stopping = stop_;
    TakeStagedLocked();
    unsynced_.insert(unsynced_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    lock.unlock();

    const bool ok = (fd_ >= 0 || Make()) && WriteUnsynced() && Publish();
    failedLastTry_ = !ok;
    failing_ = !ok;

    lock.lock();
    // What is synced counts once the journal has its name, so that a waiter finds it.
    if (published_) {
      bytesSynced_ = syncedTotal_;
      synced_.notify_all();
    }
    if (stopping) break;
  }
  const bool retire = retire_;
  const fs::path name = published_ ? path_ : fs::path(temporaryName_);
  lock.unlock();
  if (retire && fd_ >= 0) ::unlink(name.c_str());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  finished_ = true;
}

}  // namespace marvane
