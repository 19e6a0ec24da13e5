#pragma once
// The valve controller of the bench driver: a relay board spoken to with libmodbus over
// TCP or a serial line. The eight valves are eight coils written in one request.
//
// The board's requests are made on a thread of the controller's own, so that a board that
// answers late, or not at all, never holds up the caller (the device thread, whose next
// reading waits behind every call it makes). Write only hands the valves' state over: the
// newest state wins, and a state overtaken by a newer one before it was sent is never sent.
// A board that did not take the last state is asked again every kRetryMs with the newest
// state, so that it is set as soon as the board answers again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "drivers/bench/bench_settings.h"

typedef struct _modbus modbus_t;

namespace marvane {

class ModbusValves {
 public:
  // The longest a request waits for the board's answer.
  static constexpr std::chrono::milliseconds kResponseTimeout{500};
  // How often a board that did not answer is asked again.
  static constexpr std::chrono::milliseconds kRetryWait{1000};

  // Connects to the board the settings name and reads its eight coils once to see that it
  // answers, then starts the thread that writes them. Without an address the valve
  // controller is absent.
  explicit ModbusValves(const BenchSettings& settings);
  // Sends the state written last, when it has not gone yet (the program's stop state), and
  // releases the board.
  ~ModbusValves();
  ModbusValves(const ModbusValves&) = delete;
  ModbusValves& operator=(const ModbusValves&) = delete;

  bool Present() const { return address_.kind != ModbusAddress::Kind::None; }
  // True when the board answered its last request, and no state has waited for the board
  // longer than kResponseTimeout.
  bool Ready() const;
  // Why it is not ready: the reason of the last request that failed, in libmodbus's words
  // ("Connection timed out", also for a request still waiting past its time limit,
  // "Illegal data address", "Connection refused"); "" when ready.
  std::string Problem() const;
  // "tcp:127.0.0.1:1502 unit 1, coils 0 to 7"
  std::string Name() const;

  // Valve v (1 to 8) open when bit v - 1 of mask is set. Returns at once; the board's
  // thread sends it.
  void Write(std::uint8_t mask);

 private:
  // How a state's request ended: sent, failed (problem says why), or given up for a newer
  // state that waits.
  enum class Outcome { Done, Failed, Overtaken };

  void Run();
  // On the board's thread (before it starts, on the constructor's), without mutex_.
  bool Connect(std::string& problem);
  void Disconnect();
  Outcome Send(std::uint8_t mask, std::string& problem);
  // Reads the coils: whether the board answers, when there is no state to send.
  bool Probe(std::string& problem);

  const ModbusAddress address_;
  const int unit_;
  const int firstCoil_;
  modbus_t* ctx_ = nullptr;  // the board's thread's own once it runs

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<std::uint8_t> pending_;                                // handed over and not taken by the thread yet
  std::optional<std::uint8_t> wanted_;                                 // the newest state handed over
  std::optional<std::chrono::steady_clock::time_point> sendingSince_;  // a request under way
  std::string problem_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace marvane
