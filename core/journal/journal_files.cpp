#include "journal/journal_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "common/user_folders.h"
#include "units/value_text.h"

namespace marvane {

namespace fs = std::filesystem;

std::filesystem::path StateFolderFrom(const char* xdgStateHome, const char* home) {
  return UserFolderFrom(xdgStateHome, home, ".local/state");
}

std::filesystem::path DefaultStateFolder() { return UserStateFolder(); }

FileResult MakeStateFolder(const std::filesystem::path& folder) {
  const std::string what = "cannot make the state folder " + folder.string();
  std::error_code ec;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);  // a failure shows at the mkdir
  const bool made = ::mkdir(folder.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return SystemFailure(what, errno);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return SystemFailure(what, errno);
  if (!S_ISDIR(st.st_mode)) return Refusal(what, "it is not a folder");
  // The umask may have taken bits of a new folder; an old one may be open to others.
  const bool set = (st.st_mode & 07777) != 0700 && (made || (st.st_mode & 077) != 0);
  if (set && ::chmod(folder.c_str(), 0700) != 0) return SystemFailure(what, errno);
  return {};
}

std::string StartFolderText(const std::filesystem::path& startFolder) {
  std::error_code ec;
  const fs::path given = startFolder.empty() ? fs::current_path(ec) : startFolder;
  // Resolves links in the part of the path that exists, so a folder reached through a link gets
  // the same text as when it is named directly.
  fs::path resolved = fs::weakly_canonical(given, ec);
  if (ec) resolved = fs::absolute(given, ec).lexically_normal();
  // The text is hashed byte for byte, so "/data/runs/" and "/data/runs" must become one; a lone
  // "/" stays.
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

namespace {

std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // Without the cast a byte above 0x7F would be sign-extended where char is signed, and the hash
    // would differ.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The folder's own name, for a person who looks into the state folder.
std::string ReadableName(const std::string& folderText) {
  const std::size_t slash = folderText.find_last_of('/');
  // "/data/My runs" gives "My runs" and then "My_runs"; for "/" nothing is left and the name
  // becomes "_".
  const std::string last = slash == std::string::npos ? folderText : folderText.substr(slash + 1);
  std::string name;
  for (const char c : last) {
    if (name.size() == 32) break;
    const bool kept =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    name.push_back(kept ? c : '_');
  }
  return name.empty() ? "_" : name;
}

}  // namespace

std::string JournalNamePrefix(const std::string& folderText) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(folderText)));
  return "journal-" + ReadableName(folderText) + "-" + hash + "-";
}

std::string JournalFileName(const std::string& folderText, std::int64_t startMs, int attempt) {
  const std::int64_t seconds = FloorSeconds(startMs);
  // Keeps the remainder in 0..999 to go with the floored seconds: startMs -1 gives second -1 and
  // 999 ms.
  const int millis = static_cast<int>((startMs % 1000 + 1000) % 1000);
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // A year too large for tm makes the call fail; the zeroed fields still give a printable stamp,
  // 19000100T000000.
  if (::gmtime_r(&moment, &utc) == nullptr) utc = {};
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  std::string name = JournalNamePrefix(folderText) + stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + kJournalExtension;
}

JournalLock::JournalLock(JournalLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

JournalLock& JournalLock::operator=(JournalLock&& other) noexcept {
  if (this != &other) {
    // The journal held so far is let go first, or its descriptor and lock would stay open with no
    // owner.
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

JournalLock::~JournalLock() { Release(); }

void JournalLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets the lock go
  // Makes a second call harmless, such as the destructor's after Remove.
  fd_ = -1;
}

FileResult JournalLock::Remove() {
  FileResult result;
  if (::unlink(path_.c_str()) != 0) result = SystemFailure("cannot remove " + path_.string(), errno);
  Release();
  return result;
}

JournalLock::Outcome JournalLock::TryLock(const std::filesystem::path& path, JournalLock& out, FileResult& failure) {
  // O_NONBLOCK keeps the open from waiting on a named pipe before fstat can refuse it; O_CLOEXEC
  // keeps a started program from inheriting the descriptor and with it the lock.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = SystemFailure("cannot open " + path.string(), errno);
    return Outcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure = Refusal("cannot open " + path.string(), "it is not a regular file");
    ::close(fd);
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Outcome::HeldByAnother;
    failure = SystemFailure("cannot lock " + path.string(), err);
    return Outcome::Failed;
  }
  out = JournalLock(fd, path);
  return Outcome::Locked;
}

int MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two are taken to mean that the flag is not supported, so the link way is tried; other
  // errors, EEXIST among them, go back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::optional<std::filesystem::path> RenameWithoutReplacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to, FileResult& failure) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const fs::path name = attempt == 1 ? to : fs::path(to.string() + "-" + std::to_string(attempt));
    // Trying the move itself, rather than asking whether the name is free, leaves no gap in which
    // another process could take it.
    const int err = MoveWithoutReplacing(from, name);
    if (err == 0) return name;
    if (err == EEXIST) continue;
    failure = SystemFailure("cannot rename " + from.string(), err);
    return std::nullopt;
  }
  failure = Refusal("cannot rename " + from.string(), "every new name is taken");
  return std::nullopt;
}

JournalScan ScanJournals(const std::filesystem::path& stateFolder, const std::filesystem::path& startFolder) {
  JournalScan scan;
  if (stateFolder.empty()) return scan;
  SweepTemporaryFiles(stateFolder);
  const std::string folderText = StartFolderText(startFolder);
  const std::string prefix = JournalNamePrefix(folderText);

  // Collected before the renames below, which would otherwise change the folder while it is being
  // walked.
  std::vector<fs::path> candidates;
  std::error_code ec;
  // A missing folder sets ec, so the loop ends with no candidates instead of throwing.
  for (fs::directory_iterator it(stateFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(kJournalExtension)) candidates.push_back(it->path());
  }
  std::sort(candidates.begin(), candidates.end());

  for (const fs::path& path : candidates) {
    // One lock for each round: unless it is moved into scan.journals, it is let go at the round's
    // end.
    JournalLock lock;
    FileResult failure;
    const JournalLock::Outcome locked = JournalLock::TryLock(path, lock, failure);
    if (locked == JournalLock::Outcome::HeldByAnother) continue;  // a living run writes it
    if (locked == JournalLock::Outcome::Failed) {
      scan.unreadable.push_back({path, failure.reason});
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (const FileResult read = ReadWholeOpenFile(lock.fd(), path, bytes, kJournalReadLimit); !read) {
      scan.unreadable.push_back({path, read.reason});
      continue;
    }
    JournalContents contents;
    std::string reason;
    const JournalDecode decoded = DecodeJournal(bytes, contents, reason);
    // Also the outcome for a journal with a cut tail, whose whole records are kept.
    if (decoded == JournalDecode::Read) {
      // Only the name's hash matched: the journal of another folder.
      if (contents.header.startFolder != folderText) continue;
      scan.journals.push_back({std::move(lock), std::move(contents)});
      continue;
    }
    FileResult renameFailure;
    // Still under the lock. The new name no longer ends in kJournalExtension, so later scans pass
    // over it.
    if (const auto to = RenameWithoutReplacing(path, path.string() + kSetAsideSuffix, renameFailure)) {
      scan.setAside.push_back({path, *to, decoded == JournalDecode::OtherVersion, reason});
    } else {
      scan.unreadable.push_back({path, reason + "; " + renameFailure.reason});
    }
  }
  std::stable_sort(scan.journals.begin(), scan.journals.end(), [](const FoundJournal& a, const FoundJournal& b) {
    if (a.contents.header.startMs != b.contents.header.startMs)
      return a.contents.header.startMs > b.contents.header.startMs;
    // At the same start "...Z.mrj" comes before "...Z-2.mrj", because '.' sorts after '-' and the
    // greater path goes first.
    return a.lock.path() > b.lock.path();
  });
  return scan;
}

std::string JournalStartText(std::int64_t startMs) {
  // Local time, unlike the UTC stamp in the file name, so the two can show different hours.
  const CalendarTime local = LocalTime(FloorSeconds(startMs));
  return CurrentDateText(local) + " " + CurrentTimeText(local);
}

}  // namespace marvane
