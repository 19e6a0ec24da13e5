#include "common/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace marvane {

namespace fs = std::filesystem;

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

fs::path UserFolderFrom(const char* xdgValue, const char* home, const char* underHome) {
  if (xdgValue != nullptr && xdgValue[0] == '/') return fs::path(xdgValue) / "marvane";
  if (home != nullptr && home[0] != '\0') return fs::path(home) / underHome / "marvane";
  return {};
}

namespace {

fs::path UserFolder(const char* variable, const char* underHome) {
  const std::string home = HomeFolder().string();
  return UserFolderFrom(std::getenv(variable), home.c_str(), underHome);
}

}  // namespace

fs::path UserStateFolder() { return UserFolder("XDG_STATE_HOME", ".local/state"); }
fs::path UserDataFolder() { return UserFolder("XDG_DATA_HOME", ".local/share"); }
fs::path UserConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace marvane
