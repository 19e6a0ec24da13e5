#pragma once
// A Modbus TCP relay board for the bench driver's tests: pymodbus's server, started by the
// test on 127.0.0.1 at a free port (modbus_relay_board.py), recording every coil write with
// its time on the monotonic clock.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace marvane::test {

class RelayBoard {
 public:
  struct Write {
    double seconds = 0.0;  // steady_clock time of the write, s
    int function = 0;      // 5 one coil, 15 several
    int address = 0;       // the first coil
    std::string bits;      // "10100000": coil address + i is bits[i]
  };

  // Starts the board in folder and waits until it serves (at most 15 s).
  explicit RelayBoard(const std::filesystem::path& folder, int unit = 1) : log_(folder / "coils.log") {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string unitText = std::to_string(unit);
      ::execl(SYSTEM_PYTHON3, SYSTEM_PYTHON3, RELAY_BOARD_SCRIPT, log_.c_str(), unitText.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      if (std::ifstream in(log_.string() + ".port"); in >> port_) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~RelayBoard() { Stop(); }
  RelayBoard(const RelayBoard&) = delete;
  RelayBoard& operator=(const RelayBoard&) = delete;

  // 0 when it did not start; then Missing() tells whether pymodbus is not there.
  int Port() const { return port_; }
  bool Missing() const { return exitStatus_ == 77; }
  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

  // Ends the board: the next request finds nobody.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::vector<Write> Writes() const {
    std::vector<Write> writes;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      Write w;
      if (fields >> w.seconds >> w.function >> w.address >> w.bits) writes.push_back(w);
    }
    return writes;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exitStatus_ = 0;
};

}  // namespace marvane::test
