#pragma once
// Helpers of the journal tests: a scripted disk for the writer, waiting on what another
// thread does, and reading journals back.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_files.h"
#include "journal/run_journal.h"
#include "test_support.h"

namespace marvane::test {

// Waits until done() holds, checking every few milliseconds, for at most five seconds.
inline bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The journal files (by their extension) in folder, sorted.
inline std::vector<std::filesystem::path> JournalFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kJournalExtension) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The contents of the journal file at path; a failure of the test when it is not one.
inline JournalContents ReadJournal(const std::filesystem::path& path) {
  JournalContents contents;
  std::string reason;
  EXPECT_EQ(DecodeJournal(ReadAll(path), contents, reason), JournalDecode::Read) << path << ": " << reason;
  return contents;
}

// The writer's system calls with faults on demand: while writeError is set, a write puts
// down half of its bytes and fails with it (as a disk that fills up part-way); the next
// syncFailures syncs fail with EIO; while held, a sync waits until it is released.
class ScriptedIo : public JournalIo {
 public:
  std::atomic<int> writeError{0};
  std::atomic<int> syncFailures{0};
  std::atomic<int> writes{0};
  std::atomic<int> syncsEntered{0};

  int WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override {
    ++writes;
    {
      std::lock_guard lock(mutex_);
      offsets_.push_back(offset);
    }
    if (const int err = writeError.load(); err != 0) {
      JournalIo::WriteAt(fd, bytes.first(bytes.size() / 2), offset);
      return err;
    }
    return JournalIo::WriteAt(fd, bytes, offset);
  }
  int Sync(int fd) override {
    ++syncsEntered;
    {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return !held_; });
    }
    if (syncFailures.load() > 0) {
      --syncFailures;
      return EIO;
    }
    return JournalIo::Sync(fd);
  }
  void HoldSyncs() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void ReleaseSyncs() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  std::vector<off_t> offsets() const {
    std::lock_guard lock(mutex_);
    return offsets_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<off_t> offsets_;
};

// Short rounds, so that the tests do not wait on the writer.
inline RunJournal::Options QuickOptions(JournalIo* io = nullptr) {
  RunJournal::Options options;
  options.syncInterval = std::chrono::milliseconds(5);
  options.retryInterval = std::chrono::milliseconds(5);
  options.io = io;
  return options;
}

}  // namespace marvane::test
