#pragma once
// Where a tick's reading loop runs, and the device thread's other ways that never wait.
// The program runs it on the device thread and hands the result back on the window's
// thread; tests run it at once or when they say.

#include <cstdint>
#include <functional>
#include <string>

#include "device/device_thread.h"

namespace marvane {

class ReadingLoops {
 public:
  virtual ~ReadingLoops() = default;
  // Reads for the run runId until samplingWindowMs have passed since fromMs on the clock
  // (a tick's deadline: a loop that begins late is that much shorter, one reading at
  // least); done gets the sum and count on the window's thread, once, also when the loop
  // was cancelled.
  virtual void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs,
                                ReadingDone done) = 0;
  // Ends the loops of runId between two readings; their results come back cancelled.
  virtual void Cancel(std::uint64_t runId) = 0;
  // Work for the device thread in its turn, not waited for (Stop's writes).
  virtual void Post(std::function<void(DeviceLibrary&)> work) = 0;
  // Asks the device thread in its turn, behind every call queued before (a DevReload
  // among them, however long it takes), and hands the answer to answer on the window's
  // thread; never waits. After the device thread has ended no answer comes.
  virtual void Ask(std::function<std::string(DeviceLibrary&)> question,
                   std::function<void(const std::string&)> answer) = 0;
  // How long the driver has been in the call in progress, in milliseconds; 0 when idle.
  virtual double BusyForMs() const = 0;
};

}  // namespace marvane
