#pragma once
// A Modbus TCP relay board of the test's own, on 127.0.0.1 at a free port, for the faults a
// real board shows: it answers at once, late, never, or with a Modbus exception, it drops
// the connection a request comes on, and it can be stopped (its port then refuses
// connections). It serves function 1 (read coils) and 15
// (write coils), and records every request it receives with the time it came, whether it
// answers it or not. Answers that are late go out when their time comes, on whatever
// connection is still open; the board meanwhile takes new connections and requests.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace marvane::test {

class RawModbusBoard {
 public:
  enum class Mode { Answer, Late, Silent, Exception, Drop };
  struct Request {
    double seconds = 0.0;  // steady_clock time it came, s
    int function = 0;
    int address = 0;
    std::string bits;  // function 15: "10100000", coil address + i is bits[i]
  };

  RawModbusBoard() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawModbusBoard() { Stop(); }
  RawModbusBoard(const RawModbusBoard&) = delete;
  RawModbusBoard& operator=(const RawModbusBoard&) = delete;

  int Port() const { return port_; }
  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

  // How the board answers from now on: Late after lateMs, Exception with code.
  void SetMode(Mode mode, int lateMs = 2000, int exceptionCode = 2) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
    lateMs_ = lateMs;
    exceptionCode_ = exceptionCode;
  }

  // Ends the board as a killed server ends: every connection closed, the port refusing.
  void Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
    listener_ = -1;
  }

  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The coil writes received (function 15).
  std::vector<Request> Writes() const {
    std::vector<Request> writes;
    for (const Request& r : Requests())
      if (r.function == 15) writes.push_back(r);
    return writes;
  }
  // Waits up to limit for count coil writes to have come; the writes that came.
  std::vector<Request> WaitForWrites(std::size_t count, std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::vector<Request> writes = Writes();
    while (writes.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      writes = Writes();
    }
    return writes;
  }

 private:
  using Steady = std::chrono::steady_clock;
  struct Reply {
    Steady::time_point due;
    int fd;
    std::string bytes;
  };

  static double Seconds(Steady::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

  void Serve() {
    std::map<int, std::string> buffers;  // connection: bytes received, not yet a whole frame
    std::vector<Reply> replies;
    while (!stopping_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      for (const auto& [fd, _] : buffers) fds.push_back({fd, POLLIN, 0});
      int timeoutMs = -1;
      const Steady::time_point now = Steady::now();
      for (const Reply& r : replies) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(r.due - now).count() + 1;
        timeoutMs = timeoutMs < 0 ? static_cast<int>(std::max<long long>(0, wait))
                                  : std::min(timeoutMs, static_cast<int>(std::max<long long>(0, wait)));
      }
      ::poll(fds.data(), fds.size(), timeoutMs);
      if (stopping_) break;
      // Replies whose time has come, on connections still open.
      const Steady::time_point then = Steady::now();
      for (auto r = replies.begin(); r != replies.end();) {
        if (r->due > then) {
          ++r;
          continue;
        }
        if (buffers.count(r->fd)) ::send(r->fd, r->bytes.data(), r->bytes.size(), MSG_NOSIGNAL);
        r = replies.erase(r);
      }
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) buffers[fd];
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const int fd = fds[i].fd;
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
          // Its late answers go nowhere, and never to a connection given the same number.
          ::close(fd);
          buffers.erase(fd);
          std::erase_if(replies, [fd](const Reply& r) { return r.fd == fd; });
          continue;
        }
        std::string& buffer = buffers[fd];
        buffer.append(chunk, static_cast<std::size_t>(n));
        bool drop = false;
        while (!drop && buffer.size() >= 7) {
          const std::size_t length = (std::uint8_t(buffer[4]) << 8) | std::uint8_t(buffer[5]);
          if (buffer.size() < 6 + length) break;
          const std::string frame = buffer.substr(0, 6 + length);
          buffer.erase(0, 6 + length);
          drop = !Take(fd, frame, replies);
        }
        if (drop) {
          ::close(fd);
          buffers.erase(fd);
          std::erase_if(replies, [fd](const Reply& r) { return r.fd == fd; });
        }
      }
    }
    for (const auto& [fd, _] : buffers) ::close(fd);
  }

  // One request: recorded, and answered as the mode says; false when its connection is to
  // be dropped.
  bool Take(int fd, const std::string& frame, std::vector<Reply>& replies) {
    const auto byte = [&](std::size_t i) { return i < frame.size() ? std::uint8_t(frame[i]) : std::uint8_t{0}; };
    const int function = byte(7);
    const int address = (byte(8) << 8) | byte(9);
    const int count = (byte(10) << 8) | byte(11);
    Request request{Seconds(Steady::now()), function, address, ""};
    if (function == 15)
      for (int i = 0; i < count; ++i) request.bits += ((byte(13 + i / 8) >> (i % 8)) & 1) ? '1' : '0';
    Mode mode;
    int lateMs, code;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      mode = mode_;
      lateMs = lateMs_;
      code = exceptionCode_;
    }
    if (mode == Mode::Drop) return false;
    if (mode == Mode::Silent) return true;
    std::string pdu;
    if (mode == Mode::Exception) {
      pdu = {char(function | 0x80), char(code)};
    } else if (function == 1) {
      pdu = {char(1), char((count + 7) / 8)};
      pdu.append(static_cast<std::size_t>((count + 7) / 8), '\0');
    } else if (function == 15) {
      pdu = frame.substr(7, 5);
    } else {
      pdu = {char(function | 0x80), char(1)};  // illegal function
    }
    std::string reply = frame.substr(0, 4);  // transaction and protocol ids
    const std::size_t length = pdu.size() + 1;
    reply += char(length >> 8);
    reply += char(length & 0xff);
    reply += frame[6];  // the unit
    reply += pdu;
    const Steady::time_point due = Steady::now() + std::chrono::milliseconds(mode == Mode::Late ? lateMs : 0);
    replies.push_back({due, fd, reply});
    return true;
  }

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Mode mode_ = Mode::Answer;
  int lateMs_ = 2000;
  int exceptionCode_ = 2;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace marvane::test
