#pragma once
// Where the run journals live and how they are found again: the state folder, the names
// that keep the journals of different start-up folders and runs apart, the lock a living
// writer holds on its journal, the scanner that finds what a run left without the
// operator's word, and setting aside what cannot be read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "journal/journal_format.h"

namespace marvane {

// "$XDG_STATE_HOME/marvane", or "$HOME/.local/state/marvane" when XDG_STATE_HOME is not
// set or not an absolute path (as the XDG base directories ask); HOME from the password
// database when it is not set. Empty when no home folder can be told.
std::filesystem::path DefaultStateFolder();
// The same rule over given values (nullptr for a variable that is not set).
std::filesystem::path StateFolderFrom(const char* xdgStateHome, const char* home);
// Makes the state folder its owner's alone, the one way every writer into it makes it: a
// missing folder gets mode 0700 whatever the umask (the folders above it are made as
// usual where missing); one that is there open to others, as earlier versions made it,
// is closed to them (0700). Fails with the reason when the folder cannot be made or set
// so, or what stands there is not a folder.
FileResult MakeStateFolder(const std::filesystem::path& folder);

// The start-up folder as a journal records it: absolute, links resolved where it exists.
std::string StartFolderText(const std::filesystem::path& startFolder);

inline constexpr const char* kJournalExtension = ".mrj";
inline constexpr const char* kSetAsideSuffix = ".set-aside";

// Every journal of one start-up folder begins with this: "journal-", the folder's own
// name (letters, digits, '.' and '_' kept, anything else '_', at most 32 characters), '-',
// 16 hex digits of the FNV-1a hash of the folder's text, '-'.
std::string JournalNamePrefix(const std::string& folderText);
// The name of a run's journal: the prefix, the run's start in UTC to the millisecond
// ("20231114T221320.000Z"), "-N" for the N-th try when that name is taken (N >= 2), and
// kJournalExtension.
std::string JournalFileName(const std::string& folderText, std::int64_t startMs, int attempt = 1);

// An open journal with the exclusive lock (flock) on it: while one is held, no other
// copy of the program, and no other JournalLock in this one, gets the journal. The
// system drops the lock when the holder ends, also when it is killed.
class JournalLock {
 public:
  JournalLock() = default;
  JournalLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  JournalLock(JournalLock&& other) noexcept;
  JournalLock& operator=(JournalLock&& other) noexcept;
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;
  ~JournalLock();

  enum class Outcome { Locked, HeldByAnother, Failed };
  // Opens path (a regular file, links not followed) and takes the lock without waiting.
  static Outcome TryLock(const std::filesystem::path& path, JournalLock& out, FileResult& failure);

  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Removes the journal while the lock is held, then lets it go.
  FileResult Remove();
  void Release();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// A journal of a full run is under 400 KB; this leaves room for any number of pauses.
inline constexpr std::size_t kJournalReadLimit = std::size_t{64} << 20;

// Gives from the new name to, unless something is named so (EEXIST): the rename that
// never replaces, or on a file system without it a second link and the first removed.
// Returns 0 or the errno.
int MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames from to the first free name of to, to + "-2", to + "-3", ...: nothing is
// replaced. Returns the name taken.
std::optional<std::filesystem::path> RenameWithoutReplacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to, FileResult& failure);

// A journal a run of this start-up folder left without the operator's word: locked, so
// that no other copy takes it while it is offered.
struct FoundJournal {
  JournalLock lock;
  JournalContents contents;
};

// A journal that could not be read as one of this version: set aside under a new name,
// never removed.
struct SetAsideJournal {
  std::filesystem::path from;
  std::filesystem::path to;
  bool otherVersion = false;
  std::string reason;
};

// A journal that could not be read or set aside; it stays where it is.
struct UnreadableJournal {
  std::filesystem::path path;
  std::string reason;
};

struct JournalScan {
  std::vector<FoundJournal> journals;  // newest run first
  std::vector<SetAsideJournal> setAside;
  std::vector<UnreadableJournal> unreadable;
};

// The journals of startFolder in stateFolder. A journal a living writer holds is passed
// over; one of another start-up folder whose name happens to match (a hash collision)
// too. A journal of another version or with a damaged header is set aside by renaming it
// (kSetAsideSuffix added). Temporary files a killed writer left are swept first.
JournalScan ScanJournals(const std::filesystem::path& stateFolder, const std::filesystem::path& startFolder);

// "2023.11.14 22:13:20", the local date and time of a journal's start.
std::string JournalStartText(std::int64_t startMs);

}  // namespace marvane
