#include "results/store_config.h"

#include <vector>

#include "common/atomic_file.h"
#include "common/user_folders.h"

namespace marvane {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of [section] key in a configuration file: nothing when it has none (or does
// not exist).
bool ValueOfFile(const fs::path& file, std::string_view section, std::string_view key, std::optional<std::string>& url,
                 std::string& error) {
  std::error_code ec;
  url.reset();
  if (file.empty() || !fs::exists(file, ec)) return true;
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(file, bytes, 1 << 20); !read) {
    error = read.error;
    return false;
  }
  std::string reason;
  url = ConfigValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), section, key, reason);
  if (!reason.empty()) {
    error = file.string() + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ConfigValue(std::string_view text, std::string_view section, std::string_view key,
                                       std::string& error) {
  std::string current;
  std::optional<std::string> found;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = "Line " + std::to_string(number) + ": a section's name ends with ]";
        return std::nullopt;
      }
      current = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = "Line " + std::to_string(number) + ": expected NAME = VALUE";
      return std::nullopt;
    }
    if (current == section && Trim(line.substr(0, equals)) == key) found = std::string(Trim(line.substr(equals + 1)));
  }
  return found;
}

bool ParseStoreUrl(std::string_view url, StoreLocation& out, std::string& error) {
  url = Trim(url);
  if (url.empty()) {
    error = "the store's address is empty";
    return false;
  }
  if (url.starts_with("sqlite:")) {
    url.remove_prefix(7);
    if (url.starts_with("//")) url.remove_prefix(2);
    if (url.empty()) {
      error = "sqlite: names no file";
      return false;
    }
    out.engine = StoreEngine::Sqlite;
    out.target = std::string(url);
    return true;
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://") || url.find('=') != std::string_view::npos) {
    out.engine = StoreEngine::Postgres;
    out.target = std::string(url);
    return true;
  }
  if (url.front() == '/' || url.starts_with("./") || url.ends_with(".sqlite")) {
    out.engine = StoreEngine::Sqlite;
    out.target = std::string(url);
    return true;
  }
  error = "'" + std::string(url) +
          "' names no store: give postgresql://..., a libpq connection string (service=NAME, host=... dbname=...) "
          "or sqlite:PATH";
  return false;
}

bool ResolveStoreLocation(const std::string& commandLine, const fs::path& userConfig, const fs::path& systemConfig,
                          const fs::path& dataFolder, StoreLocation& out, std::string& error) {
  std::string reason;
  if (!commandLine.empty()) {
    if (!ParseStoreUrl(commandLine, out, reason)) {
      error = "--store: " + reason;
      return false;
    }
    out.source = "--store";
    return true;
  }
  for (const fs::path& file : {userConfig, systemConfig}) {
    std::optional<std::string> url;
    if (!ValueOfFile(file, "store", "url", url, error)) return false;
    if (!url) continue;
    if (!ParseStoreUrl(*url, out, reason)) {
      error = file.string() + ": [store] url: " + reason;
      return false;
    }
    out.source = file.string();
    return true;
  }
  if (dataFolder.empty()) {
    error =
        "No home folder is known for the results store; name one with --store or in " + std::string(kSystemConfigFile);
    return false;
  }
  out.engine = StoreEngine::Sqlite;
  out.target = (dataFolder / kDefaultStoreFile).string();
  out.source = "default";
  return true;
}

bool ResolveStoreLocation(const std::string& commandLine, StoreLocation& out, std::string& error) {
  return ResolveStoreLocation(commandLine, UserConfigFile(), kSystemConfigFile, UserDataFolder(), out, error);
}

fs::path UserConfigFile() {
  const fs::path config = UserConfigFolder();
  return config.empty() ? fs::path() : config / kConfigFileName;
}

bool ResolveAuditSettings(const fs::path& userConfig, const fs::path& systemConfig, AuditSettings& out,
                          std::string& error) {
  out = AuditSettings{};
  for (const fs::path& file : {userConfig, systemConfig}) {
    std::optional<std::string> reasons;
    if (!ValueOfFile(file, "audit", "reasons", reasons, error)) return false;
    if (!reasons) continue;
    out.source = file.string();
    if (*reasons == "required") {
      out.reasonsRequired = true;
    } else if (*reasons != "optional") {
      // The lab meant to set something: reasons are asked until the setting is mended.
      out.reasonsRequired = true;
      error = file.string() + ": [audit] reasons is \"" + *reasons +
              "\"; it takes required or optional. Reasons are asked until it is mended.";
      return false;
    }
    return true;
  }
  return true;
}

bool ResolveAuditSettings(AuditSettings& out, std::string& error) {
  return ResolveAuditSettings(UserConfigFile(), kSystemConfigFile, out, error);
}

}  // namespace marvane
