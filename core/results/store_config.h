#pragma once
// Which results store the program writes to. The section [store] of marvane.conf names
// it with its key url: a libpq connection string for a lab's shared PostgreSQL store
// ("postgresql://lab@db.example/results", "service=results", "host=db dbname=results"),
// or "sqlite:PATH" (a plain absolute path also does) for an embedded one.
// marvane.conf's section is read as every section is (common/conf_file.h: the user's
// file where it has [store], else /etc/marvane/marvane.conf); --store URL on the command
// line comes before both. Without any,
// the store is "$XDG_DATA_HOME/marvane/results.sqlite". Passwords are never in these
// files: libpq takes them from ~/.pgpass or a service file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marvane {

inline constexpr const char* kStoreSection = "store";
inline constexpr const char* kDefaultStoreFile = "results.sqlite";

enum class StoreEngine { Sqlite, Postgres };

struct StoreLocation {
  StoreEngine engine = StoreEngine::Sqlite;
  std::string target;  // the SQLite file, or the libpq connection string
  std::string source;  // where it was named: "--store", the configuration file, "default"
};

// The engine and target of a store URL. Empty text is refused.
bool ParseStoreUrl(std::string_view url, StoreLocation& out, std::string& error);

// Where the store is: commandLine (empty when --store was not given), else the user's
// configuration file, else the system's, else the default file under dataFolder. A file
// that cannot be read, or names a store that does not parse, is refused with its name.
bool ResolveStoreLocation(const std::string& commandLine, const std::filesystem::path& userConfig,
                          const std::filesystem::path& systemConfig, const std::filesystem::path& dataFolder,
                          StoreLocation& out, std::string& error);

// The same with the user's folders and /etc/marvane/marvane.conf.
bool ResolveStoreLocation(const std::string& commandLine, StoreLocation& out, std::string& error);

// The user's marvane.conf ($XDG_CONFIG_HOME/marvane/marvane.conf); empty without a home.
std::filesystem::path UserConfigFile();

// The audit trail's settings, section [audit]:
//   reasons = required   a change to a method, the device settings or a calibration asks
//                        for a reason (a short text, refused when empty) and records it
//   reasons = optional   nothing is asked (the default)
// read from the same files in the same order as the store: the first that sets it wins.
struct AuditSettings {
  bool reasonsRequired = false;
  std::string source;  // the file that set it; empty for the default
};

// False, with the file, the line or the value named, for a file that cannot be read or a
// value that is neither; out then asks reasons (the lab meant to set something).
bool ResolveAuditSettings(const std::filesystem::path& userConfig, const std::filesystem::path& systemConfig,
                          AuditSettings& out, std::string& error);
bool ResolveAuditSettings(AuditSettings& out, std::string& error);

}  // namespace marvane
