#pragma once
// The valve controller of the bench driver: a relay board spoken to with libmodbus over
// TCP or a serial line. The eight valves are eight coils written in one request.

#include <cstdint>
#include <string>

#include "drivers/bench/bench_settings.h"

typedef struct _modbus modbus_t;

namespace marvane {

class ModbusValves {
 public:
  // Connects to the board the settings name and reads its eight coils once to see that it
  // answers. Without an address the valve controller is absent.
  explicit ModbusValves(const BenchSettings& settings);
  // Releases the board (the program has written the stop state before).
  ~ModbusValves();
  ModbusValves(const ModbusValves&) = delete;
  ModbusValves& operator=(const ModbusValves&) = delete;

  bool Present() const { return address_.kind != ModbusAddress::Kind::None; }
  // True when the board answered the last request.
  bool Ready() const { return ctx_ && problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  // "tcp:127.0.0.1:1502 unit 1, coils 0 to 7"
  std::string Name() const;

  // Valve v (1 to 8) open when bit v - 1 of mask is set. A board that stopped answering is
  // connected again once before the write is given up.
  void Write(std::uint8_t mask);

 private:
  bool Connect();
  bool WriteOnce(std::uint8_t mask);

  ModbusAddress address_;
  int unit_;
  int firstCoil_;
  modbus_t* ctx_ = nullptr;
  std::string problem_;
};

}  // namespace marvane
