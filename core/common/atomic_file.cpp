#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace marvane {

namespace {

constexpr const char* kTemporaryPattern = ".marvane-XXXXXX";

FileResult Failure(const std::string& what, int err) {
  const std::string reason = std::strerror(err);
  return FileResult{false, what + ": " + reason, reason, err};
}

FileResult Refusal(const std::string& what, const std::string& reason) {
  return FileResult{false, what + ": " + reason, reason, 0};
}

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
int WriteAll(int fd, std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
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
    name_ = (folder / kTemporaryPattern).string();
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ >= 0) return 0;
    name_.clear();
    return errno;
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Returns 0 or the errno.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }
  void Remove() {
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
  }
  // Renamed over the target: nothing is left to remove.
  void Release() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

void SyncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A file with more than one link: a rename would put a new file under this one name and
// leave every other name with the old content. So the bytes go into the file itself.
// They have just been written whole to the temporary file and flushed, which proves there
// is room for them; that file is removed (its blocks are free again for the target to
// grow into) and the bytes are written over the target from its start, cut to length and
// flushed. This is weaker than the rename: a failure part-way (an I/O error, a crash) can
// leave the target with old and new bytes mixed. Such a failure is reported, so the data
// in memory stays unsaved.
FileResult OverwriteInPlace(const std::filesystem::path& file, const std::filesystem::path& target,
                            std::span<const std::uint8_t> data, TemporaryFile& temporary) {
  temporary.Remove();
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return Failure("cannot write " + target.string(), err);
  }
  int err = WriteAll(fd, data);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Failure("cannot write " + target.string(), err);
  return {};
}

}  // namespace

FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data) {
  namespace fs = std::filesystem;
  fs::path file;
  struct stat existing {};
  if (const int err = Resolve(target, file, existing); err != 0) return Failure("cannot write " + target.string(), err);
  const bool exists = existing.st_mode != 0;
  // A folder, a device or a FIFO is never replaced by a plain file.
  if (exists && !S_ISREG(existing.st_mode)) {
    return Refusal("cannot write " + target.string(),
                   S_ISDIR(existing.st_mode) ? "it is a folder" : "it is not a regular file");
  }

  // The temporary file is hidden beside the target under a short name of its own, so
  // that a target whose name is as long as the file system allows can still be written.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  TemporaryFile temporary;
  if (const int err = temporary.Create(folder); err != 0) {
    return Failure("cannot create a file in the folder " + folder.string(), err);
  }
  // The replaced file's owner (where the system allows it) and permissions stay.
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    [[maybe_unused]] const int owned = ::fchown(temporary.fd(), existing.st_uid, existing.st_gid);
  }
  ::fchmod(temporary.fd(), exists ? (existing.st_mode & 07777) : (0666 & ~UmaskAtStart()));

  int err = WriteAll(temporary.fd(), data);
  if (err == 0 && ::fsync(temporary.fd()) != 0) err = errno;
  if (const int closed = temporary.Close(); err == 0) err = closed;
  if (err != 0) return Failure("cannot write " + target.string(), err);

  if (exists && existing.st_nlink > 1) return OverwriteInPlace(file, target, data, temporary);
  if (::rename(temporary.name().c_str(), file.c_str()) != 0) {
    err = errno;
    return Failure("cannot replace " + target.string(), err);
  }
  temporary.Release();
  // Make the rename itself durable.
  SyncFolder(folder);
  return {};
}

FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view data) {
  return WriteFileAtomically(
      target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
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

// Reads at most limit bytes of the regular file at path into out.
FileResult ReadUpTo(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t limit) {
  out.clear();
  FileResult result;
  const int fd = OpenRegularFile(path, result);
  if (fd < 0) return result;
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
  ::close(fd);
  return result;
}

}  // namespace

FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t maxBytes) {
  // One byte more than allowed tells a file that is too large.
  FileResult result = ReadUpTo(path, out, maxBytes + 1);
  if (result && out.size() > maxBytes) {
    out.clear();
    result = Refusal("cannot read " + path.string(), "the file is too large");
  }
  return result;
}

FileResult ReadFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::size_t count) {
  return ReadUpTo(path, out, count);
}

std::optional<std::uintmax_t> FreeSpaceAt(const std::filesystem::path& path) {
  std::error_code ec;
  const auto info = std::filesystem::space(path.empty() ? std::filesystem::path(".") : path, ec);
  if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

}  // namespace marvane
