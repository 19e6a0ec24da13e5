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

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data) {
  namespace fs = std::filesystem;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file is hidden beside the target under a short name of its own, so
  // that a target whose name is as long as the file system allows can still be written.
  std::string pattern = (folder / kTemporaryPattern).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failure("cannot create a file in " + folder.string(), errno);

  // Keep the permissions of the file being replaced, or the usual ones for a new file.
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::fchmod(fd, mode);

  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(pattern.c_str());
      return Failure("cannot write " + target.string(), err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return Failure("cannot write " + target.string(), err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return Failure("cannot write " + target.string(), err);
  }
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    return Failure("cannot replace " + target.string(), err);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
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
    failure = Failure("cannot open " + path.string(), errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure = Failure("cannot read " + path.string(), errno);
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
      result = Failure("cannot read " + path.string(), errno);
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
