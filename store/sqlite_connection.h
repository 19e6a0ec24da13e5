#pragma once
// The embedded results store: one SQLite file, through the sqlite3 C library. The file
// is made with mode 0600 in a folder made 0700, kept in WAL mode (readers do not wait for
// the writer) with full syncs, and a writer waits up to kSqliteBusyMs for another.

#include <filesystem>
#include <memory>
#include <string>

#include "results/sql_connection.h"

namespace marvane {

inline constexpr int kSqliteBusyMs = 5000;

struct ConnectionOpen {
  std::unique_ptr<SqlConnection> connection;
  bool unreachable = false;
  std::string error;
  explicit operator bool() const { return connection != nullptr; }
};

// Opens (or makes) the store's file. busyMs is how long a statement waits for another
// writer's lock before it fails as busy.
ConnectionOpen OpenSqliteConnection(const std::filesystem::path& file, int busyMs = kSqliteBusyMs);

}  // namespace marvane
