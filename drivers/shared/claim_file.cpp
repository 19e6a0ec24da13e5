#include "drivers/shared/claim_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "common/atomic_file.h"
#include "device/device_library.h"

namespace marvane {

namespace {

constexpr const char* kClaimName = "marvane-device.claim";
constexpr const char* kLockName = "marvane-device.lock";
constexpr const char* kUnknownOwner = "unknown program";

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, 65536)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

std::string BootId() {
  std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id").value_or("");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id.empty() || id.find_first_of(" \t\n") != std::string::npos ? "-" : id;
}

// The claim's name as it can be kept: one line of at most kDeviceTextLimit bytes.
std::string ClaimName(const std::string& name) {
  std::string line = name.substr(0, name.find_first_of("\r\n"));
  if (line.size() > kDeviceTextLimit) line.resize(kDeviceTextLimit);
  return line;
}

// Holds the folder's lock file while it lives: every change of the claim is made under
// it, so two copies cannot both find the claim free and take it.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::optional<ProcessMark> RunningProcessMark(long pid) {
  if (pid <= 0) return std::nullopt;
  const std::optional<std::string> stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) {
    // Without /proc a process can still be told to exist, though not told from a later
    // one with its number.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return ProcessMark{pid, 0, BootId()};
    return std::nullopt;
  }
  // "pid (name) state ppid ...": the name may hold blanks and brackets, so the fields are
  // counted from the last ')'. The state is field 3, the start time field 22.
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string state;
  fields >> state;
  if (state.empty() || state == "Z" || state == "X" || state == "x") return std::nullopt;
  std::string field;
  for (int i = 4; i < 22 && fields >> field; ++i) {
  }
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return ProcessMark{pid, start, BootId()};
}

ProcessMark CurrentProcessMark() {
  const long pid = static_cast<long>(::getpid());
  return RunningProcessMark(pid).value_or(ProcessMark{pid, 0, BootId()});
}

bool ProcessRuns(const ProcessMark& mark) {
  const std::optional<ProcessMark> now = RunningProcessMark(mark.pid);
  return now && *now == mark;
}

std::filesystem::path DefaultClaimFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return std::filesystem::path(runtime) / "marvane";
  std::error_code ec;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  if (ec || temporary.empty()) temporary = "/tmp";
  return temporary / ("marvane-" + std::to_string(::geteuid()));
}

ClaimFile::ClaimFile(std::filesystem::path folder, ProcessMark self)
    : folder_(folder.empty() ? DefaultClaimFolder() : std::move(folder)),
      path_(folder_ / kClaimName),
      lockPath_(folder_ / kLockName),
      self_(std::move(self)) {
  const std::string refused = "Claim folder " + folder_.string() + " refused: ";
  // Only a folder made here gets its mode set; one that was there is used as it is or
  // refused, never opened or closed (it may be a folder others rely on).
  const bool made = ::mkdir(folder_.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    problem_ = refused + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::lstat(folder_.c_str(), &st) != 0) {
    problem_ = refused + std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    problem_ = refused + "not a folder";
  } else if (st.st_uid != ::geteuid()) {
    problem_ = refused + "it belongs to another user";
  } else if (made && (st.st_mode & 07777) != 0700 && ::chmod(folder_.c_str(), 0700) != 0) {
    problem_ = refused + std::strerror(errno);
  } else if (!made && (st.st_mode & 077) != 0) {
    problem_ = refused + "others may use it";
  }
}

std::optional<ClaimFile::Claim> ClaimFile::Read() const {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  Claim claim{kUnknownOwner, std::nullopt};
  const std::optional<std::string> text = ReadSmallFile(path_);
  if (!text) return claim;  // there, but unreadable: held by someone unknown
  std::istringstream lines(*text);
  std::string line;
  std::getline(lines, line);
  if (!line.empty()) claim.owner = line;
  ProcessMark mark;
  int found = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "pid" && words >> mark.pid) ++found;
    if (word == "start" && words >> mark.startTicks) ++found;
    if (word == "boot" && words >> mark.bootId) ++found;
  }
  if (found == 3) claim.holder = mark;
  return claim;
}

bool ClaimFile::Claim::HolderEnded() const { return holder && !ProcessRuns(*holder); }

std::string ClaimFile::Owner() const {
  if (!Usable()) return "";
  const std::optional<Claim> claim = Read();
  return claim && !claim->HolderEnded() ? claim->owner : "";
}

bool ClaimFile::HeldByMe() const {
  if (!Usable()) return false;
  const std::optional<Claim> claim = Read();
  return claim && claim->holder == self_;
}

std::string ClaimFile::Set(const std::string& requested) {
  if (!Usable()) return "";
  FolderLock lock(lockPath_);
  const std::optional<Claim> claim = Read();
  if (!lock.Held()) return claim ? claim->owner : "";
  const bool mine = claim && claim->holder == self_;
  const std::string name = ClaimName(requested);
  if (name.empty()) {
    if (!claim) return "";
    const bool holderGone = !claim->holder || claim->HolderEnded();
    if (!mine && !holderGone) return claim->owner;  // another copy's live claim
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return claim->owner;
    return "";
  }
  // A live claim of another process stays; one whose holder ended is taken over.
  if (claim && !mine && !claim->HolderEnded()) return claim->owner;
  std::ostringstream text;
  text << name << "\npid " << self_.pid << "\nstart " << self_.startTicks << "\nboot " << self_.bootId << "\n";
  if (!WriteFileAtomically(path_, text.str())) return claim && !claim->HolderEnded() ? claim->owner : "";
  return name;
}

}  // namespace marvane
