#include "drivers/bench/modbus_valves.h"

#include <modbus/modbus.h>

#include <cerrno>

namespace marvane {

namespace {

using Steady = std::chrono::steady_clock;

// A failure of the link itself, which a new connection may mend: not a board too slow to
// answer, nor one that answered with a Modbus exception.
bool LinkFailed(int error) { return error != ETIMEDOUT && error < MODBUS_ENOBASE; }

}  // namespace

ModbusValves::ModbusValves(const BenchSettings& settings)
    : address_(settings.modbus), unit_(settings.unit), firstCoil_(settings.firstCoil) {
  if (!Present()) return;
  std::string problem;
  if (Connect(problem)) Probe(problem);
  problem_ = problem;
  thread_ = std::thread([this] { Run(); });
}

ModbusValves::~ModbusValves() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Disconnect();
}

std::string ModbusValves::Name() const {
  std::string where = address_.kind == ModbusAddress::Kind::Tcp
                          ? "tcp:" + address_.host + ":" + std::to_string(address_.port)
                          : "rtu:" + address_.device + ":" + std::to_string(address_.baud);
  return where + " unit " + std::to_string(unit_) + ", coils " + std::to_string(firstCoil_) + " to " +
         std::to_string(firstCoil_ + 7);
}

bool ModbusValves::Ready() const { return Present() && Problem().empty(); }

std::string ModbusValves::Problem() const {
  std::lock_guard lock(mutex_);
  if (!problem_.empty()) return problem_;
  // A request the board has not answered in its time is a failure already, whatever the
  // serial line or the socket still waits for; told as libmodbus tells it when it gives up.
  if (sendingSince_ && Steady::now() - *sendingSince_ > kResponseTimeout) return modbus_strerror(ETIMEDOUT);
  return "";
}

void ModbusValves::Write(std::uint8_t mask) {
  if (!Present()) return;
  {
    std::lock_guard lock(mutex_);
    pending_ = mask;
    wanted_ = mask;
  }
  changed_.notify_all();
}

void ModbusValves::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A board that did not take the last state is asked again after a while.
    const auto due = [this] { return pending_.has_value() || stopping_; };
    if (problem_.empty()) {
      changed_.wait(lock, due);
    } else {
      changed_.wait_for(lock, kRetryWait, due);
    }
    if (stopping_ && !pending_) return;
    // The newest state: handed over meanwhile, or the last one again.
    const std::optional<std::uint8_t> mask = pending_ ? pending_ : wanted_;
    pending_.reset();
    sendingSince_ = Steady::now();
    const bool last = stopping_;
    lock.unlock();
    std::string problem;
    const Outcome outcome = mask ? Send(*mask, problem) : (Probe(problem) ? Outcome::Done : Outcome::Failed);
    lock.lock();
    sendingSince_.reset();
    // A state overtaken by a newer one leaves the word to the newer one's request.
    if (outcome != Outcome::Overtaken) problem_ = problem;
    if (last) return;
  }
}

bool ModbusValves::Connect(std::string& problem) {
  Disconnect();
  modbus_t* ctx = address_.kind == ModbusAddress::Kind::Tcp
                      ? modbus_new_tcp_pi(address_.host.c_str(), std::to_string(address_.port).c_str())
                      : modbus_new_rtu(address_.device.c_str(), address_.baud, address_.parity, address_.dataBits,
                                       address_.stopBits);
  if (!ctx) {
    problem = "libmodbus cannot use the valve board's address: " + std::string(modbus_strerror(errno));
    return false;
  }
  if (modbus_set_slave(ctx, unit_) != 0) {
    problem = "the valve board's unit " + std::to_string(unit_) + " cannot be used: " + modbus_strerror(errno);
    modbus_free(ctx);
    return false;
  }
  modbus_set_response_timeout(ctx, 0, static_cast<std::uint32_t>(kResponseTimeout.count() * 1000));
  if (modbus_connect(ctx) != 0) {
    problem = modbus_strerror(errno);
    modbus_free(ctx);
    return false;
  }
  ctx_ = ctx;
  return true;
}

void ModbusValves::Disconnect() {
  if (!ctx_) return;
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
}

ModbusValves::Outcome ModbusValves::Send(std::uint8_t mask, std::string& problem) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!ctx_ && !Connect(problem)) return Outcome::Failed;
    std::uint8_t coils[8];
    for (int v = 0; v < 8; ++v) coils[v] = (mask >> v) & 1;
    if (modbus_write_bits(ctx_, firstCoil_, 8, coils) == 8) {
      problem.clear();
      return Outcome::Done;
    }
    const int error = errno;
    problem = modbus_strerror(error);
    // A late answer must never be taken for the next request's: the link is closed.
    Disconnect();
    if (!LinkFailed(error)) return Outcome::Failed;
    // Once more on a new connection (a board restarted, a TCP link dropped meanwhile),
    // unless a newer state waits: that one goes instead.
    std::lock_guard lock(mutex_);
    if (pending_) return Outcome::Overtaken;
  }
  return Outcome::Failed;
}

bool ModbusValves::Probe(std::string& problem) {
  if (!ctx_ && !Connect(problem)) return false;
  std::uint8_t coils[8] = {};
  if (modbus_read_bits(ctx_, firstCoil_, 8, coils) == 8) return true;
  problem = modbus_strerror(errno);
  Disconnect();
  return false;
}

}  // namespace marvane
