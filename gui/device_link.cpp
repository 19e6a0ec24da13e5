#include "device_link.h"

#include <QMetaObject>

#include "device/clock.h"

namespace marvane {

DeviceLink::DeviceLink(std::unique_ptr<DeviceLibrary> library, QObject* receiver)
    : receiver_(receiver),
      owned_(std::make_unique<DeviceThread>(std::move(library), MonotonicClock())),
      thread_(owned_.get()) {}

DeviceLink::~DeviceLink() { Shutdown(); }

void DeviceLink::Shutdown() {
  ++tickStart_;
  if (owned_ && !thread_->ShutdownWithin(kCloseWait)) {
    // The driver hangs in a call: its thread still uses the object, so it is not freed.
    [[maybe_unused]] DeviceThread* hung = owned_.release();
  }
}

void DeviceLink::StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs, ReadingDone done) {
  QPointer<QObject> receiver = receiver_;
  thread_->StartReadingLoop(runId, fromMs, samplingWindowMs,
                            [receiver, done = std::move(done)](const ReadingResult& result) {
                              // On the device thread: hand the result to the window's thread and return at once.
                              if (!receiver) return;
                              QMetaObject::invokeMethod(
                                  receiver.data(), [done, result] { done(result); }, Qt::QueuedConnection);
                            });
}

void DeviceLink::Ask(std::function<std::string(DeviceLibrary&)> question,
                     std::function<void(const std::string&)> answer) {
  QPointer<QObject> receiver = receiver_;
  thread_->Post([receiver, question = std::move(question), answer = std::move(answer)](DeviceLibrary& library) {
    std::string text = question(library);
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver.data(), [answer, text = std::move(text)] { answer(text); }, Qt::QueuedConnection);
  });
}

void DeviceLink::StartTicks(double originMs, int intervalMs, std::function<void(const TimerTick&)> tick) {
  const std::uint64_t start = ++tickStart_;
  QPointer<QObject> receiver = receiver_;
  thread_->StartTicks(originMs, intervalMs, [this, receiver, start, tick](std::int64_t index, double measuredMs) {
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver.data(),
        [this, start, tick, index, measuredMs] {
          if (start == tickStart_) tick(TimerTick{index, measuredMs});
        },
        Qt::QueuedConnection);
  });
}

void DeviceLink::StopTicks() {
  ++tickStart_;
  thread_->StopTicks();
}

}  // namespace marvane
