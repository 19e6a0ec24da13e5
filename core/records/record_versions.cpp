#include "records/record_versions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace marvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKeptPrefix = "results.v";
constexpr std::string_view kKeptSuffix = ".animl";
constexpr std::size_t kScanPiece = std::size_t{1} << 20;

bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/'; }

// Looks for "<SignatureSet" and, after it, "<Signature" as element names, over text fed
// piece by piece: the tail of each piece is kept so that a name cut between two pieces
// is still found.
class SignatureScan {
 public:
  void Feed(std::string_view piece) {
    window_.append(piece);
    std::size_t from = 0;
    while (!signed_) {
      const std::string_view wanted = inSet_ ? "<Signature" : "<SignatureSet";
      const std::size_t at = window_.find(wanted, from);
      if (at == std::string::npos || at + wanted.size() >= window_.size()) break;
      if (EndsName(window_[at + wanted.size()])) {
        if (inSet_) signed_ = true;
        inSet_ = true;
      }
      from = at + wanted.size();
    }
    // What could still start a name: the last bytes, less than the longer name.
    const std::size_t keep = std::string_view("<SignatureSet").size();
    if (window_.size() > keep) window_.erase(0, window_.size() - keep);
  }
  bool Signed() const { return signed_; }

 private:
  std::string window_;
  bool inSet_ = false;
  bool signed_ = false;
};

int ParseVersion(std::string_view digits) {
  if (digits.empty() || digits.size() > 6 || digits[0] == '0') return 0;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// renameat2's RENAME_NOREPLACE: the one rename that never replaces what is at to; where
// the file system lacks it, a new link and the old name's removal, which never replace either.
int RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

}  // namespace

std::string KeptResultsDocumentName(int version) {
  return std::string(kKeptPrefix) + std::to_string(version) + std::string(kKeptSuffix);
}

std::optional<int> KeptResultsVersion(std::string_view fileName) {
  if (!fileName.starts_with(kKeptPrefix) || !fileName.ends_with(kKeptSuffix)) return std::nullopt;
  fileName.remove_prefix(kKeptPrefix.size());
  fileName.remove_suffix(kKeptSuffix.size());
  const int version = ParseVersion(fileName);
  if (version < 1) return std::nullopt;
  return version;
}

bool AnimlTextSigned(std::string_view text) {
  SignatureScan scan;
  scan.Feed(text);
  scan.Feed(" ");  // a name at the very end still needs the character after it
  return scan.Signed();
}

std::optional<bool> AnimlFileSigned(const fs::path& file, std::string& error) {
  // Opened without waiting on what is not a regular file (a FIFO), which is refused.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = SystemFailure("cannot read " + file.string(), errno).error;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = Refusal("cannot read " + file.string(), "it is not a regular file").error;
    return std::nullopt;
  }
  SignatureScan scan;
  std::vector<char> piece(kScanPiece);
  for (;;) {
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      error = SystemFailure("cannot read " + file.string(), err).error;
      return std::nullopt;
    }
    if (got == 0) break;
    scan.Feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    if (scan.Signed()) break;
  }
  ::close(fd);
  scan.Feed(" ");
  return scan.Signed();
}

int ResultsVersionOf(const fs::path& folder) {
  int highest = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 1;
  while (const dirent* entry = ::readdir(dir))
    if (const std::optional<int> version = KeptResultsVersion(entry->d_name); version && *version > highest)
      highest = *version;
  ::closedir(dir);
  return highest + 1;
}

KeptResults KeepSignedResults(const fs::path& folder) {
  KeptResults out;
  out.version = ResultsVersionOf(folder);
  const fs::path document = folder / kResultsDocumentName;
  struct stat st {};
  // Nothing there (or a link to nothing): no document to keep. What is there but no
  // regular file (a folder in the way) holds no signature; the writer refuses it itself.
  if (::lstat(document.c_str(), &st) != 0 || ::stat(document.c_str(), &st) != 0) {
    if (errno != ENOENT)
      out.result = Refusal("cannot tell whether " + document.string() + " is signed, so it is not replaced",
                           std::strerror(errno));
    return out;
  }
  if (!S_ISREG(st.st_mode)) return out;
  std::string error;
  const std::optional<bool> isSigned = AnimlFileSigned(document, error);
  if (!isSigned) {
    out.result = Refusal("cannot tell whether " + document.string() + " is signed, so it is not replaced",
                         error.empty() ? "it cannot be read" : error);
    return out;
  }
  if (!*isSigned) return out;
  const fs::path kept = folder / KeptResultsDocumentName(out.version);
  if (const int err = RenameWithoutReplacing(document, kept); err != 0) {
    out.result = SystemFailure("cannot keep the signed " + document.string() + " as " + kept.filename().string(), err);
    return out;
  }
  if (const int err = SyncFolder(folder); err != 0) {
    // The rename is made but may not survive a power cut: the new results must wait.
    out.result = SystemFailure("cannot make the move of the signed results to " + kept.string() + " durable", err);
    return out;
  }
  out.kept = kept.string();
  out.keptVersion = out.version;
  out.version += 1;
  return out;
}

std::string RecordOfDocument(const fs::path& document) {
  const std::string name = document.filename().string();
  if (name == kResultsDocumentName || KeptResultsVersion(name)) return document.parent_path().string();
  return document.string();
}

int VersionOfDocument(const fs::path& document) {
  const std::string name = document.filename().string();
  if (const std::optional<int> kept = KeptResultsVersion(name)) return *kept;
  if (name == kResultsDocumentName) return ResultsVersionOf(document.parent_path());
  return 1;
}

std::string SigningItem(int number, SignatureMeaning meaning, int version) {
  return "signature " + std::to_string(number) + " \"" + MeaningText(meaning) + "\" of results version " +
         std::to_string(version);
}

std::optional<SigningItemParts> ParseSigningItem(std::string_view item) {
  constexpr std::string_view kStart = "signature ";
  constexpr std::string_view kVersion = "\" of results version ";
  if (!item.starts_with(kStart)) return std::nullopt;
  item.remove_prefix(kStart.size());
  const std::size_t space = item.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  SigningItemParts parts;
  parts.number = ParseVersion(item.substr(0, space));
  item.remove_prefix(space + 1);
  if (parts.number < 1 || !item.starts_with('"')) return std::nullopt;
  item.remove_prefix(1);
  const std::size_t end = item.find(kVersion);
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<SignatureMeaning> meaning = ParseMeaning(item.substr(0, end));
  parts.version = ParseVersion(item.substr(end + kVersion.size()));
  if (!meaning || parts.version < 1) return std::nullopt;
  parts.meaning = *meaning;
  return parts;
}

}  // namespace marvane
