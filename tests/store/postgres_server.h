#pragma once
// A real PostgreSQL server for the store's tests, made with initdb in a temporary folder
// and run with pg_ctl, listening on a Unix socket in that folder only (no TCP port).
// initdb refuses to run as root, so as root the server runs as the unprivileged user
// "postgres" (Debian's package makes it) or else "nobody", through runuser, and owns its
// folder. The tests connect as the server's superuser "marvane" with trust
// authentication over the socket.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace marvane::test {

class PostgresServer {
 public:
  // Why no server can be started here (PostgreSQL is not installed, no user to run it
  // as); empty when one can.
  static std::string Unavailable() {
    if (Binaries().empty()) return "PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)";
    if (::geteuid() == 0 && RunAs().empty()) return "running as root, and neither postgres nor nobody exists";
    if (::geteuid() == 0 && std::system("command -v runuser >/dev/null 2>&1") != 0)
      return "running as root without runuser";
    return "";
  }

  PostgresServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marvane-pg-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::random_device random;
    port_ = std::uniform_int_distribution<int>(20000, 60000)(random);
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam(RunAs().c_str());
      if (user == nullptr || ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        error_ = "cannot give " + folder_.string() + " to " + RunAs();
        return;
      }
    }
    ::chmod(folder_.c_str(), 0700);
    if (!Run(Binaries() + "/initdb -D " + Data() + " -U marvane -A trust --no-sync -E UTF8 --locale=C >" +
             (folder_ / "initdb.log").string() + " 2>&1")) {
      error_ = "initdb failed (" + (folder_ / "initdb.log").string() + ")";
      return;
    }
    ok_ = Start();
    if (!ok_) error_ = "pg_ctl start failed (" + (folder_ / "server.log").string() + ")";
  }

  ~PostgresServer() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  std::string Conninfo(const std::string& database = "postgres", const std::string& user = "marvane") const {
    return "host=" + folder_.string() + " port=" + std::to_string(port_) + " user=" + user + " dbname=" + database;
  }

  // The server goes away at once, as a crash or a pulled cable would take it.
  bool Stop() { return Run(Binaries() + "/pg_ctl -D " + Data() + " -m immediate -w stop >/dev/null 2>&1"); }
  bool Start() {
    return Run(Binaries() + "/pg_ctl -D " + Data() + " -l " + (folder_ / "server.log").string() + " -w -t 60 -o \"-k " +
               folder_.string() + " -p " + std::to_string(port_) +
               " -c listen_addresses= -c fsync=off -c max_connections=40\" start >/dev/null 2>&1");
  }

 private:
  static std::string Binaries() {
    for (const char* folder : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/local/bin"})
      if (std::filesystem::exists(std::filesystem::path(folder) / "initdb") &&
          std::filesystem::exists(std::filesystem::path(folder) / "pg_ctl"))
        return folder;
    return "";
  }
  static std::string RunAs() {
    for (const char* name : {"postgres", "nobody"})
      if (::getpwnam(name) != nullptr) return name;
    return "";
  }
  std::string Data() const { return (folder_ / "data").string(); }
  bool Run(const std::string& command) const {
    const std::string full = ::geteuid() == 0 ? "runuser -u " + RunAs() + " -- sh -c '" + command + "'" : command;
    return std::system(full.c_str()) == 0;
  }

  std::filesystem::path folder_;
  int port_ = 0;
  bool ok_ = false;
  std::string error_;
};

}  // namespace marvane::test
