#pragma once
// A lab's shared results store: a PostgreSQL database through libpq. The connection
// string is libpq's own (a postgresql:// URI, key=value pairs, a service name); a
// password in it is refused, since Marvane's files must not hold one: libpq finds it in
// ~/.pgpass (PGPASSFILE) or a service file (PGSERVICEFILE) itself.

#include <string>

#include "store/sqlite_connection.h"

namespace marvane {

// Why conninfo cannot be used (it does not parse, or holds a password); empty when it can.
std::string CheckPostgresConninfo(const std::string& conninfo);

// Connects; connectTimeoutSeconds unless the string sets connect_timeout itself.
ConnectionOpen OpenPostgresConnection(const std::string& conninfo, int connectTimeoutSeconds = 10);

}  // namespace marvane
