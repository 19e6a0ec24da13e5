#pragma once
// The one thread that calls the device library. A maker's driver is thus never called
// from two threads, and the reading loop of a tick runs here instead of blocking the
// window's thread.
//
// Requests are queued and served in the order they were made. A reading loop serves the
// calls queued behind it between two of its readings, so a call made while a loop runs
// waits about one conversion, not the whole loop. The calls that wait behind a queued
// reading loop wait for that loop too: start a tick's loop when the previous one has
// reported back.
//
// The window's thread never waits long on a slow or hung driver: the operations that give
// no answer are queued without waiting, and those that do wait at most kAnswerWait and
// then give their "no answer" value (the call itself still runs when its turn comes).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device/clock.h"
#include "device/device_library.h"

namespace marvane {

struct ReadingResult {
  std::uint64_t runId = 0;
  double sum = 0.0;        // volts, of the usable readings
  std::int64_t count = 0;  // usable readings (ReadingSum)
  // Ended by Cancel or Shutdown: the readings do not cover the window (count may be 0)
  // and the result belongs to nobody.
  bool cancelled = false;
  std::int64_t unusable = 0;  // readings left out as not a finite number
};

// Called once for every reading loop, on the device thread (or, for a loop started after
// Shutdown, at once on the thread that started it). It should hand the result to its own
// thread and return: the device thread serves nothing else meanwhile.
using ReadingDone = std::function<void(const ReadingResult&)>;

// Called on the device thread when tick index falls due, with the clock's time read as the
// thread woke for it. Like ReadingDone it should hand the tick on and return.
using TickDue = std::function<void(std::int64_t index, double measuredMs)>;

class DeviceThread final : public DeviceLibrary {
 public:
  // How long a call that needs an answer waits for it.
  static constexpr std::chrono::milliseconds kAnswerWait{250};

  // Starts the thread. The library is used, and finally destroyed, on that thread only;
  // clock times the reading loops and must outlive this object.
  DeviceThread(std::unique_ptr<DeviceLibrary> library, Clock& clock);
  // Shutdown. Not to be destroyed from the device thread (a ReadingDone callback).
  ~DeviceThread() override;
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // The device library's operations, callable from any thread and made on the device
  // thread in the order they were asked for. DevSetParameter, DevWriteValue and DevReload
  // are queued without waiting; the others wait for their answer at most kAnswerWait, and
  // without one in that time (or after Shutdown, when nothing reaches the library any
  // more) give "no answer": queries 0.0 (not ready), readings NaN (no usable reading) and
  // texts "". Made from the device thread itself (in a ReadingDone or a posted work), they
  // call the library directly.
  double DevQuery(std::uint16_t module, double request) override;
  void DevSetParameter(std::uint16_t parameter, double value) override;
  std::string DevGetInfo(std::uint16_t selector, double argument) override;
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) override;
  double DevReadValue(std::uint16_t module) override;
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override;
  void DevReload() override;

  // Queued without waiting: work runs on the device thread in its turn (dropped after
  // Shutdown). For valve outputs during a tick.
  void Post(std::function<void(DeviceLibrary&)> work);
  void PostWriteValue(std::uint16_t module, std::uint8_t value);

  // Queues the reading loop of one tick for the run runId, reading until samplingWindowMs
  // have passed since fromMs on the clock (ReadPotentialFrom): a tick's loop counts from
  // the tick's deadline, so a loop that begins late is that much shorter (one reading at
  // least) and the next deadline falls due on time. done gets its sum and count.
  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done);
  // The same counted from the loop's own start (ReadPotential).
  void StartReadingLoop(std::uint64_t runId, std::int32_t samplingWindowMs, ReadingDone done);
  // Ends the reading loops of runId, the running one after its current reading and the
  // queued ones before they read; their results come back marked cancelled. Loops of runId
  // started later run as usual.
  void Cancel(std::uint64_t runId);

  // Ticks on a grid of absolute deadlines: tick k (1, 2, ...) falls due at originMs + k *
  // intervalMs on the clock. Between the calls and loops it serves, the thread sleeps to
  // the next deadline (the last stretch with Clock::SleepUntil, which the steady clock
  // does with clock_nanosleep and TIMER_ABSTIME) and calls due there; a deadline passed
  // while a loop or a call ran is served as soon as the thread is free, and of several
  // passed ones only the latest. Replaces the ticks of an earlier start.
  //
  // A tick's reading loop started with the tick's deadline as fromMs ends by that deadline
  // and its window (and one reading), however late it began, so it never holds the thread
  // past the next deadline while the window is shorter than the interval: every tick falls
  // due on time and in turn. A true stall of the thread (a driver's call, or one reading,
  // that takes longer than an interval) still passes over the deadlines it covers but the
  // latest: their ticks never fall due, and the latest falls due when the thread is free,
  // with the time it was taken then; the deadlines after it stay where they were.
  void StartTicks(double originMs, std::int32_t intervalMs, TickDue due);
  // No tick falls due after it returns (one being called may still run).
  void StopTicks();

  // Cancels every reading loop, serves the calls already queued, destroys the library on
  // its thread and joins it: waits about one conversion beyond those calls. Never while a
  // call of the library is in progress. After it returns no callback runs again.
  void Shutdown();

  // Like Shutdown, but waits at most `wait` for the driver to come back from a call in
  // progress: false when it did not, and the thread goes on to end by itself once it
  // does. The object must then outlive the thread: never destroy it (the program that
  // gives up on a hung driver ends without it).
  bool ShutdownWithin(std::chrono::milliseconds wait);

  // How long the call of the library in progress has been running, in the clock's
  // milliseconds; 0 while the library is not being called.
  double BusyForMs() const;

  bool OnDeviceThread() const { return std::this_thread::get_id() == workerId_.load(); }

 private:
  struct Request {
    // A call: run with the library, or with nullptr when it can no longer be served.
    std::function<void(DeviceLibrary*)> call;
    // A reading loop when done is set.
    ReadingDone done;
    std::uint64_t runId = 0;
    std::optional<double> fromMs;  // where the window counts from; empty: the loop's start
    std::int32_t samplingWindowMs = 0;
    bool cancelled = false;
    bool IsLoop() const { return static_cast<bool>(done); }
  };
  static Request CallRequest(std::function<void(DeviceLibrary*)> call) {
    Request r;
    r.call = std::move(call);
    return r;
  }

  class Watched;

  void QueueLoop(std::uint64_t runId, std::optional<double> fromMs, std::int32_t samplingWindowMs, ReadingDone done);
  // Queues a request; false when the thread is shutting down and took nothing.
  bool Enqueue(Request request);
  template <typename Result, typename Function>
  Result Call(Function function, Result fallback);
  void Run();
  // Waits, mutex_ held by lock, until a request is queued, the thread stops or a tick
  // falls due; for a tick, due and index are set and measuredMs is the time it woke.
  void AwaitWork(std::unique_lock<std::mutex>& lock, TickDue& due, std::int64_t& index, double& measuredMs);
  void RunLoop(Request& loop);
  // Serves the calls at the front of the queue, up to the next reading loop.
  void ServeWaitingCalls();

  Clock& clock_;
  std::atomic<double> busySinceMs_{-1.0};   // when the call in progress began; -1: none
  std::unique_ptr<DeviceLibrary> library_;  // the driver, behind a wrapper that times its calls

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stopping_ = false;
  bool loopRunning_ = false;
  std::uint64_t loopRunId_ = 0;
  std::atomic<bool> loopCancelled_{false};

  TickDue tickDue_;  // set while ticking
  double tickOriginMs_ = 0;
  std::int32_t tickIntervalMs_ = 0;
  std::int64_t nextTick_ = 1;
  std::uint64_t tickStart_ = 0;  // counts StartTicks and StopTicks

  std::atomic<std::thread::id> workerId_{};
  bool ended_ = false;  // the thread has left its loop and closed the library; under mutex_
  std::condition_variable endedChanged_;
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace marvane
