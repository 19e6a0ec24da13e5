#pragma once
// The measuring system as the window reaches it: the device thread in front of the
// library, and reading loops and questions whose answers come back on the window's thread.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "device/device_thread.h"
#include "device/reading_loops.h"
#include "workspace/ports.h"

namespace marvane {

class DeviceLink final : public ReadingLoops {
 public:
  // receiver: the object on the window's thread the results are posted to; they are
  // dropped when it is gone.
  DeviceLink(std::unique_ptr<DeviceLibrary> library, QObject* receiver);
  ~DeviceLink() override;

  DeviceThread& device() { return *thread_; }

  void StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done) override;
  void Cancel(std::uint64_t runId) override { thread_->Cancel(runId); }
  void Post(std::function<void(DeviceLibrary&)> work) override { thread_->Post(std::move(work)); }
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override;
  double BusyForMs() const override { return thread_->BusyForMs(); }
  // Timer 0's ticks, from deadlines on the device thread, each handed to tick on the
  // window's thread; a tick of an earlier start still on its way is dropped there.
  void StartTicks(double originMs, int intervalMs, std::function<void(const TimerTick&)> tick);
  void StopTicks();

  // Ends every loop and the thread; no result is posted after it returns. A driver that
  // does not come back from its call within kCloseWait is left to its thread, which ends
  // by itself (the program closes meanwhile): the device thread is then let go unfreed.
  void Shutdown();
  static constexpr std::chrono::milliseconds kCloseWait{2000};

 private:
  // Read by tick callbacks on the device thread: set before the thread starts.
  QPointer<QObject> receiver_;
  std::unique_ptr<DeviceThread> owned_;  // let go when its driver hangs at Shutdown
  DeviceThread* thread_;
  std::uint64_t tickStart_ = 0;  // counts StartTicks and StopTicks, on the window's thread
};

}  // namespace marvane
