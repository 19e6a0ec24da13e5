#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace marvane {

namespace {

// The operator reads error as a sentence of its own (often a message's second line), so
// it starts with a capital letter.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

FileResult SystemFailure(const std::string& what, int err) {
  const std::string reason = std::strerror(err);
  return FileResult{false, Sentence(what + ": " + reason), reason, err};
}

FileResult Refusal(const std::string& what, const std::string& reason) {
  return FileResult{false, Sentence(what + ": " + reason), reason, 0};
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".marvane-";
constexpr std::size_t kTemporaryUniqueChars = 6;  // the XXXXXX that mkostemp fills
constexpr long long kSweepAgeNs = 60LL * 1000 * 1000 * 1000;

std::atomic<WriteStepHook> writeStepHook{nullptr};

// 0, or the errno a test's hook makes this step fail with.
int Injected(WriteStep step) {
  const WriteStepHook hook = writeStepHook.load(std::memory_order_relaxed);
  return hook == nullptr ? 0 : hook(step);
}

FileResult Failure(const std::string& what, int err) { return SystemFailure(what, err); }

// The umask, read once while the program loads: reading it means setting it for a
// moment, which would race with other threads creating files, and before main no thread
// of the program exists yet. New files get 0666 without its bits.
mode_t UmaskAtStart() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}
[[maybe_unused]] const mode_t kUmaskReadAtLoad = UmaskAtStart();

// Writes all of data at fd's offset; returns 0 or the errno.
int WriteAll(int fd, std::span<const std::uint8_t> data, WriteStep step) {
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    if (const int injected = Injected(step); injected != 0) return injected;
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Where a write to target lands: symbolic links are followed to their end, as open()
// follows them, also to an end that does not exist yet (the new file is made there).
// Returns 0 with what stands there in st (st_mode 0 for nothing), or the errno.
int Resolve(const std::filesystem::path& target, std::filesystem::path& resolved, struct stat& st) {
  constexpr int kMaxLinks = 40;  // as the system counts before ELOOP
  std::filesystem::path p = target;
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      st = {};
      resolved = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = p;
      return 0;
    }
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
    if (ec) return ec.value();
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return ELOOP;
}

// The temporary file beside the target; removed again unless it became the target.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    Remove();
  }

  // Returns 0 or the errno.
  int Create(const std::filesystem::path& folder) {
    if (const int injected = Injected(WriteStep::CreateTemporary); injected != 0) return injected;
    fd_ = MakeTemporaryFile(folder, name_);
    if (fd_ >= 0) return 0;
    name_.clear();
    return errno;
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Returns 0 or the errno. A failure the tests inject leaves the file open for the
  // destructor to close.
  int Close() {
    if (const int injected = Injected(WriteStep::CloseFile); injected != 0) return injected;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }
  void Remove() {
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
  }
  // Given up: closed and removed at once.
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Remove();
  }
  // Renamed over the target: nothing is left to remove.
  void Release() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

struct AtomicFileWriter::State {
  std::filesystem::path target;  // as the caller named it, for the messages
  std::filesystem::path file;    // where the rename lands: the end of the target's links
  std::filesystem::path folder;
  TemporaryFile temporary;
  std::vector<std::uint8_t> buffer;
  FileResult result;  // the first failure
  bool committed = false;

  // The first failure stays; the temporary file goes at once, so that a writer that
  // failed leaves nothing behind even while it lives.
  void Fail(FileResult failure) {
    if (result) result = std::move(failure);
    temporary.Discard();
  }
  // Writes data at the temporary file's end; a failure stays in result.
  void Write(std::span<const std::uint8_t> data) {
    if (!result || data.empty()) return;
    if (const int err = WriteAll(temporary.fd(), data, WriteStep::WriteData); err != 0)
      Fail(Failure("cannot write " + target.string(), err));
  }
  void Flush() {
    Write(buffer);
    buffer.clear();
  }
};

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target, FileAccess access)
    : state_(std::make_unique<State>()) {
  namespace fs = std::filesystem;
  State& s = *state_;
  s.target = target;
  struct stat existing {};
  if (const int err = Resolve(target, s.file, existing); err != 0) {
    s.Fail(Failure("cannot write " + target.string(), err));
    return;
  }
  const bool exists = existing.st_mode != 0;
  // A folder, a device or a FIFO is never replaced by a plain file.
  if (exists && !S_ISREG(existing.st_mode)) {
    s.Fail(Refusal("cannot write " + target.string(),
                   S_ISDIR(existing.st_mode) ? "it is a folder" : "it is not a regular file"));
    return;
  }

  // The temporary file is hidden beside the target under a short name of its own, so
  // that a target whose name is as long as the file system allows can still be written.
  s.folder = s.file.has_parent_path() ? s.file.parent_path() : fs::path(".");
  SweepTemporaryFiles(s.folder);
  if (const int err = s.temporary.Create(s.folder); err != 0) {
    s.Fail(Failure("cannot create a file in the folder " + s.folder.string(), err));
    return;
  }
  // The replaced file's owner (where the system allows it) and permissions stay.
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    [[maybe_unused]] const int owned = ::fchown(s.temporary.fd(), existing.st_uid, existing.st_gid);
  }
  // A file that would not get its permissions is not written: it could end up readable
  // by others, or not writable by its owner.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600
                      : exists                        ? (existing.st_mode & 07777)
                                                      : (0666 & ~UmaskAtStart());
  int err = Injected(WriteStep::SetPermissions);
  if (err == 0 && ::fchmod(s.temporary.fd(), mode) != 0) {
    err = errno;
  }
  if (err != 0) s.Fail(Failure("cannot write " + target.string(), err));
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Append(std::span<const std::uint8_t> data) {
  State& s = *state_;
  if (!s.result || s.committed) return;
  // A piece that does not fit goes to the file at once, after what is buffered.
  if (s.buffer.size() + data.size() > kBufferBytes) {
    s.Flush();
    if (data.size() >= kBufferBytes) {
      s.Write(data);
      return;
    }
  }
  if (s.buffer.capacity() == 0) s.buffer.reserve(kBufferBytes);
  s.buffer.insert(s.buffer.end(), data.begin(), data.end());
}

void AtomicFileWriter::Append(std::string_view text) {
  Append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool AtomicFileWriter::ok() const { return state_->result.ok && !state_->committed; }

FileResult AtomicFileWriter::Commit() {
  State& s = *state_;
  if (s.committed) return Refusal("cannot write " + s.target.string(), "it was written already");
  s.committed = true;
  s.Flush();
  if (!s.result) return s.result;
  int err = Injected(WriteStep::SyncFile);
  if (err == 0 && ::fsync(s.temporary.fd()) != 0) err = errno;
  if (const int closed = s.temporary.Close(); err == 0) err = closed;
  if (err != 0) {
    s.Fail(Failure("cannot write " + s.target.string(), err));
    return s.result;
  }

  // Also a file with other hard links is replaced by the rename: this name gets the new
  // content and the other names keep the old one, as a save by any desktop program
  // leaves them. Rewriting the linked file in place would not be atomic: a crash at its
  // truncate would leave every name unreadable.
  err = Injected(WriteStep::Rename);
  if (err == 0 && ::rename(s.temporary.name().c_str(), s.file.c_str()) != 0) err = errno;
  if (err != 0) {
    s.Fail(Failure("cannot replace " + s.target.string(), err));
    return s.result;
  }
  s.temporary.Release();
  // The rename itself must be durable before the data counts as saved. The target is
  // already the new file; a failure here only says that a crash could still bring back
  // the old one, so the data in memory stays unsaved.
  if (const int synced = SyncFolder(s.folder); synced != 0) {
    s.Fail(Failure("cannot sync the folder " + s.folder.string() + " after writing " + s.target.string(), synced));
  }
  return s.result;
}

FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                               FileAccess access) {
  AtomicFileWriter writer(target, access);
  writer.Append(data);
  return writer.Commit();
}

FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view data, FileAccess access) {
  return WriteFileAtomically(
      target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), access);
}

namespace {

// Opens path for reading. O_NONBLOCK keeps the open of a FIFO or a device from waiting;
// anything but a regular file is then refused before a byte is read. Returns -1 with
// failure set.
int OpenRegularFile(const std::filesystem::path& path, FileResult& failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    failure = Failure("cannot open " + path.string(), err);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    failure = Failure("cannot read " + path.string(), err);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    failure =
        Refusal("cannot open " + path.string(), S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Reads from fd's offset to the end, at most limit bytes, into out; path names it in a
// failure.
FileResult ReadFromDescriptor(int fd, const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                              std::uintmax_t limit) {
  out.clear();
  FileResult result;
  std::uint8_t buffer[65536];
  while (out.size() < limit) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - out.size()));
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      result = Failure("cannot read " + path.string(), err);
      out.clear();
      break;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return result;
}

// Reads at most limit bytes of the regular file at path into out.
FileResult ReadUpTo(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t limit) {
  out.clear();
  FileResult result;
  const int fd = OpenRegularFile(path, result);
  if (fd < 0) return result;
  result = ReadFromDescriptor(fd, path, out, limit);
  ::close(fd);
  return result;
}

// One byte more than allowed tells a file that is too large.
FileResult RefuseTooLarge(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t maxBytes,
                          FileResult result) {
  if (result && out.size() > maxBytes) {
    out.clear();
    result = Refusal("cannot read " + path.string(), "the file is too large");
  }
  return result;
}

}  // namespace

FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t maxBytes) {
  return RefuseTooLarge(path, out, maxBytes, ReadUpTo(path, out, maxBytes + 1));
}

FileResult ReadWholeOpenFile(int fd, const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                             std::uintmax_t maxBytes) {
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    const int err = errno;
    out.clear();
    return Failure("cannot read " + path.string(), err);
  }
  return RefuseTooLarge(path, out, maxBytes, ReadFromDescriptor(fd, path, out, maxBytes + 1));
}

FileResult ReadFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::size_t count) {
  return ReadUpTo(path, out, count);
}

int MakeTemporaryFile(const std::filesystem::path& folder, std::string& name) {
  name = (folder / (std::string(kTemporaryPrefix) + std::string(kTemporaryUniqueChars, 'X'))).string();
  return ::mkostemp(name.data(), O_CLOEXEC);
}

int SyncFolder(const std::filesystem::path& folder) {
  if (const int injected = Injected(WriteStep::OpenFolder); injected != 0) return injected;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int err = Injected(WriteStep::SyncFolder);
  if (err == 0 && ::fsync(dir) != 0) err = errno;
  ::close(dir);
  // There the rename is as durable as the file system can make it.
  return err == EINVAL ? 0 : err;
}

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryUniqueChars || !name.starts_with(kTemporaryPrefix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryPrefix.size()), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

int SweepTemporaryFiles(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int dirFd = ::dirfd(dir);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryFileName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const long long ageNs =
        (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
    if (ageNs <= kSweepAgeNs) continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void SetWriteStepHook(WriteStepHook hook) { writeStepHook.store(hook, std::memory_order_relaxed); }

std::optional<std::uintmax_t> FreeSpaceAt(const std::filesystem::path& path) {
  std::error_code ec;
  const auto info = std::filesystem::space(path.empty() ? std::filesystem::path(".") : path, ec);
  if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

}  // namespace marvane
