/*
 * Drives eight valves as eight consecutive coils over one libmodbus connection. Connect opens it,
 * WriteOnce sends one mask, and Write joins the two, reconnecting once after a failed request.
 * ctx_ is set just while a connection has been opened, and problem_ keeps the text of the last
 * failure until a connection or write succeeds.
 */
#include "drivers/bench/modbus_valves.h"

#include <modbus/modbus.h>

#include <cerrno>

namespace marvane {

namespace {

// A relay board answers within milliseconds; a request waits at most this.
constexpr std::uint32_t kResponseTimeoutUs = 500000;

// Reads errno, so it has to be called before modbus_free or another call can overwrite it.
std::string Reason() { return modbus_strerror(errno); }

}  // namespace

ModbusValves::ModbusValves(const BenchSettings& settings)
    : address_(settings.modbus), unit_(settings.unit), firstCoil_(settings.firstCoil) {
  if (!Present()) return;
  if (!Connect()) return;
  std::uint8_t coils[8] = {};
  if (modbus_read_bits(ctx_, firstCoil_, 8, coils) != 8) problem_ = "the valve board does not answer: " + Reason();
}

ModbusValves::~ModbusValves() {
  if (!ctx_) return;
  modbus_close(ctx_);
  modbus_free(ctx_);
}

std::string ModbusValves::Name() const {
  std::string where = address_.kind == ModbusAddress::Kind::Tcp
                          ? "tcp:" + address_.host + ":" + std::to_string(address_.port)
                          : "rtu:" + address_.device + ":" + std::to_string(address_.baud);
  return where + " unit " + std::to_string(unit_) + ", coils " + std::to_string(firstCoil_) + " to " +
         std::to_string(firstCoil_ + 7);
}

bool ModbusValves::Connect() {
  // The old connection is released first, so that a serial port is not opened twice.
  if (ctx_) {
    modbus_close(ctx_);
    modbus_free(ctx_);
    ctx_ = nullptr;
  }
  modbus_t* ctx = address_.kind == ModbusAddress::Kind::Tcp
                      ? modbus_new_tcp_pi(address_.host.c_str(), std::to_string(address_.port).c_str())
                      : modbus_new_rtu(address_.device.c_str(), address_.baud, address_.parity, address_.dataBits,
                                       address_.stopBits);
  if (!ctx) {
    problem_ = "libmodbus cannot use the valve board's address: " + Reason();
    return false;
  }
  if (modbus_set_slave(ctx, unit_) != 0) {
    problem_ = "the valve board's unit " + std::to_string(unit_) + " cannot be used: " + Reason();
    modbus_free(ctx);
    return false;
  }
  modbus_set_response_timeout(ctx, 0, kResponseTimeoutUs);
  if (modbus_connect(ctx) != 0) {
    problem_ = "cannot reach the valve board: " + Reason();
    modbus_free(ctx);
    return false;
  }
  // Kept only once connected; the failures above free the local ctx and leave ctx_ null.
  ctx_ = ctx;
  problem_.clear();
  return true;
}

bool ModbusValves::WriteOnce(std::uint8_t mask) {
  std::uint8_t coils[8];
  // A mask of 5 (binary 101) sets coils[0] and coils[2], which opens valves 1 and 3.
  for (int v = 0; v < 8; ++v) coils[v] = (mask >> v) & 1;
  if (modbus_write_bits(ctx_, firstCoil_, 8, coils) == 8) {
    problem_.clear();
    return true;
  }
  problem_ = "the valve board does not answer: " + Reason();
  return false;
}

void ModbusValves::Write(std::uint8_t mask) {
  if (!Present()) return;
  // After a failed Connect ctx_ is null, so this try is skipped and the write begins by
  // connecting.
  if (ctx_ && WriteOnce(mask)) return;
  // Once more on a new connection: a board restarted, or a TCP link dropped meanwhile.
  const std::string first = problem_;
  if (Connect() && WriteOnce(mask)) return;
  if (problem_.empty()) problem_ = first;
}

}  // namespace marvane
