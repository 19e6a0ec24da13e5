#include "results/store_config.h"

#include <vector>

#include "common/conf_file.h"
#include "common/user_folders.h"

namespace marvane {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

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
  const ConfSection section = ReadConfSection(userConfig, systemConfig, kStoreSection);
  if (!section) {
    error = section.error;
    return false;
  }
  if (const std::string unknown = UnknownConfName(section, kStoreSection, {"url"}); !unknown.empty()) {
    error = unknown;
    return false;
  }
  if (const std::optional<std::string> url = section.Value("url")) {
    if (!ParseStoreUrl(*url, out, reason)) {
      error = section.file.string() + ": [store] url: " + reason;
      return false;
    }
    out.source = section.file.string();
    return true;
  }
  if (dataFolder.empty()) {
    error =
        "No home folder is known for the results store; name one with --store or in " + std::string(kSystemConfFile);
    return false;
  }
  out.engine = StoreEngine::Sqlite;
  out.target = (dataFolder / kDefaultStoreFile).string();
  out.source = "default";
  return true;
}

bool ResolveStoreLocation(const std::string& commandLine, StoreLocation& out, std::string& error) {
  return ResolveStoreLocation(commandLine, UserConfFile(), kSystemConfFile, UserDataFolder(), out, error);
}

fs::path UserConfigFile() { return UserConfFile(); }

bool ResolveAuditSettings(const fs::path& userConfig, const fs::path& systemConfig, AuditSettings& out,
                          std::string& error) {
  out = AuditSettings{};
  const ConfSection section = ReadConfSection(userConfig, systemConfig, "audit");
  if (!section) {
    // The lab meant to set something: reasons are asked until the file is mended.
    out.reasonsRequired = true;
    error = section.error;
    return false;
  }
  if (const std::string unknown = UnknownConfName(section, "audit", {"reasons"}); !unknown.empty()) {
    out.reasonsRequired = true;
    error = unknown;
    return false;
  }
  const std::optional<std::string> reasons = section.Value("reasons");
  if (!reasons) return true;
  out.source = section.file.string();
  if (*reasons == "required") {
    out.reasonsRequired = true;
  } else if (*reasons != "optional") {
    out.reasonsRequired = true;
    error = section.file.string() + ": [audit] reasons is \"" + *reasons +
            "\"; it takes required or optional. Reasons are asked until it is mended.";
    return false;
  }
  return true;
}

bool ResolveAuditSettings(AuditSettings& out, std::string& error) {
  return ResolveAuditSettings(UserConfFile(), kSystemConfFile, out, error);
}

}  // namespace marvane
