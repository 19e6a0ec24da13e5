#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace marvane {

namespace {

constexpr const char* kTemporaryPattern = ".marvane-XXXXXX";

FileResult Failure(const std::string& what, int err) { return FileResult{false, what + ": " + std::strerror(err)}; }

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

FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::uintmax_t maxBytes) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return Failure("cannot open " + path.string(), errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Failure("cannot read " + path.string(), err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Failure("cannot read " + path.string(), EISDIR);
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      out.clear();
      return Failure("cannot read " + path.string(), err);
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      out.clear();
      return FileResult{false, "cannot read " + path.string() + ": the file is too large"};
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return {};
}

std::optional<std::uintmax_t> FreeSpaceAt(const std::filesystem::path& path) {
  std::error_code ec;
  const auto info = std::filesystem::space(path.empty() ? std::filesystem::path(".") : path, ec);
  if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

}  // namespace marvane
