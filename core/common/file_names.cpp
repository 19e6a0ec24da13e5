/*
 * Tries the exact name first and scans the folder only when that fails, comparing names byte by
 * byte with just A to Z folded to lower case.
 */
#include "common/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace marvane {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualButForCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path FindFileAnyCase(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path exact = folder / std::filesystem::path(std::string(name));
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  // An unreadable folder is not reported here; the plain path is returned as if nothing matched.
  if (dir == nullptr) return exact;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    // readdir gives no fixed order, so the smallest match is kept: of MERKON.INI and Merkon.ini
    // the first wins, 'E' sorting before 'e'.
    if (EqualButForCase(entryName, name) && (!found || entryName < *found)) found = std::string(entryName);
  }
  ::closedir(dir);
  return found ? folder / *found : exact;
}

}  // namespace marvane
