#include "device/device_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <utility>

#include "device/reading_loop.h"

namespace marvane {

namespace {

// The last stretch before a deadline is slept with the clock's SleepUntil alone: one
// wake-up at the deadline itself, where waking from the condition variable first would
// add a second wake-up that a loaded machine may delay. Calls queued meanwhile wait for
// it (at most this long, well under a call's answer time).
constexpr double kDeadlineSleepMs = 10.0;

}  // namespace

// The driver as the thread calls it: each call notes when it began and clears that when
// it returns, so that a call that does not come back can be seen from the window's thread.
class DeviceThread::Watched final : public DeviceLibrary {
 public:
  Watched(std::unique_ptr<DeviceLibrary> library, Clock& clock, std::atomic<double>& busySince)
      : library_(std::move(library)), clock_(clock), busySince_(busySince) {}

  double DevQuery(std::uint16_t module, double request) override {
    const Busy busy(*this);
    return library_->DevQuery(module, request);
  }
  void DevSetParameter(std::uint16_t parameter, double value) override {
    const Busy busy(*this);
    library_->DevSetParameter(parameter, value);
  }
  std::string DevGetInfo(std::uint16_t selector, double argument) override {
    const Busy busy(*this);
    return library_->DevGetInfo(selector, argument);
  }
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) override {
    const Busy busy(*this);
    return library_->DevSetInfo(selector, text);
  }
  double DevReadValue(std::uint16_t module) override {
    const Busy busy(*this);
    return library_->DevReadValue(module);
  }
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override {
    const Busy busy(*this);
    library_->DevWriteValue(module, value);
  }
  void DevReload() override {
    const Busy busy(*this);
    library_->DevReload();
  }

 private:
  struct Busy {
    explicit Busy(Watched& w) : watched(w) { watched.busySince_ = watched.clock_.NowMs(); }
    ~Busy() { watched.busySince_ = -1.0; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    Watched& watched;
  };

  std::unique_ptr<DeviceLibrary> library_;
  Clock& clock_;
  std::atomic<double>& busySince_;
};

DeviceThread::DeviceThread(std::unique_ptr<DeviceLibrary> library, Clock& clock)
    : clock_(clock), library_(library ? std::make_unique<Watched>(std::move(library), clock, busySinceMs_) : nullptr) {
  thread_ = std::thread([this] { Run(); });
}

DeviceThread::~DeviceThread() { Shutdown(); }

bool DeviceThread::Enqueue(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(request));
      wake_.notify_one();
      return true;
    }
  }
  // Too late for the library: answer at once, without it.
  if (request.IsLoop()) {
    request.done(ReadingResult{request.runId, 0.0, 0, true});
  } else if (request.call) {
    request.call(nullptr);
  }
  return false;
}

template <typename Result, typename Function>
Result DeviceThread::Call(Function function, Result fallback) {
  if (OnDeviceThread()) return library_ ? function(*library_) : fallback;
  auto answer = std::make_shared<std::promise<Result>>();
  std::future<Result> future = answer->get_future();
  Enqueue(CallRequest([answer, function, fallback](DeviceLibrary* library) {
    answer->set_value(library ? function(*library) : fallback);
  }));
  // No answer in time: the safe way. The call runs in its turn; its answer is dropped.
  if (future.wait_for(kAnswerWait) != std::future_status::ready) return fallback;
  return future.get();
}

double DeviceThread::DevQuery(std::uint16_t module, double request) {
  return Call([=](DeviceLibrary& d) { return d.DevQuery(module, request); }, 0.0);
}

void DeviceThread::DevSetParameter(std::uint16_t parameter, double value) {
  Post([=](DeviceLibrary& d) { d.DevSetParameter(parameter, value); });
}

std::string DeviceThread::DevGetInfo(std::uint16_t selector, double argument) {
  return Call([=](DeviceLibrary& d) { return d.DevGetInfo(selector, argument); }, std::string());
}

std::string DeviceThread::DevSetInfo(std::uint16_t selector, const std::string& text) {
  return Call([=](DeviceLibrary& d) { return d.DevSetInfo(selector, text); }, std::string());
}

double DeviceThread::DevReadValue(std::uint16_t module) {
  return Call([=](DeviceLibrary& d) { return d.DevReadValue(module); }, std::nan(""));
}

void DeviceThread::DevWriteValue(std::uint16_t module, std::uint8_t value) { PostWriteValue(module, value); }

void DeviceThread::DevReload() {
  Post([](DeviceLibrary& d) { d.DevReload(); });
}

void DeviceThread::Post(std::function<void(DeviceLibrary&)> work) {
  if (!work) return;
  if (OnDeviceThread()) {  // a call from a callback or a posted work goes straight on
    if (library_) work(*library_);
    return;
  }
  Enqueue(CallRequest([work = std::move(work)](DeviceLibrary* library) {
    if (library) work(*library);
  }));
}

void DeviceThread::PostWriteValue(std::uint16_t module, std::uint8_t value) {
  Post([=](DeviceLibrary& d) { d.DevWriteValue(module, value); });
}

void DeviceThread::StartReadingLoop(std::uint64_t runId, double fromMs, std::int32_t samplingWindowMs,
                                    ReadingDone done) {
  QueueLoop(runId, fromMs, samplingWindowMs, std::move(done));
}

void DeviceThread::StartReadingLoop(std::uint64_t runId, std::int32_t samplingWindowMs, ReadingDone done) {
  QueueLoop(runId, std::nullopt, samplingWindowMs, std::move(done));
}

void DeviceThread::QueueLoop(std::uint64_t runId, std::optional<double> fromMs, std::int32_t samplingWindowMs,
                             ReadingDone done) {
  if (!done) done = [](const ReadingResult&) {};
  Request loop;
  loop.done = std::move(done);
  loop.runId = runId;
  loop.fromMs = fromMs;
  loop.samplingWindowMs = samplingWindowMs;
  Enqueue(std::move(loop));
}

void DeviceThread::Cancel(std::uint64_t runId) {
  std::lock_guard lock(mutex_);
  for (Request& r : queue_) {
    if (r.IsLoop() && r.runId == runId) r.cancelled = true;
  }
  if (loopRunning_ && loopRunId_ == runId) loopCancelled_ = true;
}

void DeviceThread::StartTicks(double originMs, std::int32_t intervalMs, TickDue due) {
  {
    std::lock_guard lock(mutex_);
    tickDue_ = intervalMs > 0 ? std::move(due) : TickDue();
    tickOriginMs_ = originMs;
    tickIntervalMs_ = intervalMs;
    nextTick_ = 1;
    ++tickStart_;
  }
  wake_.notify_all();
}

void DeviceThread::StopTicks() {
  {
    std::lock_guard lock(mutex_);
    tickDue_ = TickDue();
    ++tickStart_;
  }
  wake_.notify_all();
}

void DeviceThread::Shutdown() { ShutdownWithin(std::chrono::milliseconds::max()); }

bool DeviceThread::ShutdownWithin(std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      for (Request& r : queue_) r.cancelled = true;
      if (loopRunning_) loopCancelled_ = true;
    }
  }
  wake_.notify_all();
  if (OnDeviceThread()) return true;  // the thread ends by itself once it returns to its queue
  std::lock_guard join(joinMutex_);
  if (!thread_.joinable()) {
    // Let go by an earlier call (or joined already): wait for its end all the same.
    std::unique_lock lock(mutex_);
    if (wait == std::chrono::milliseconds::max()) {
      endedChanged_.wait(lock, [this] { return ended_; });
      return true;
    }
    return endedChanged_.wait_for(lock, wait, [this] { return ended_; });
  }
  if (wait != std::chrono::milliseconds::max()) {
    std::unique_lock lock(mutex_);
    if (!endedChanged_.wait_for(lock, wait, [this] { return ended_; })) {
      thread_.detach();  // it ends by itself when the driver comes back
      return false;
    }
  }
  thread_.join();
  return true;
}

double DeviceThread::BusyForMs() const {
  const double since = busySinceMs_.load();
  return since < 0 ? 0.0 : std::max(0.0, clock_.NowMs() - since);
}

void DeviceThread::Run() {
  workerId_ = std::this_thread::get_id();
  for (;;) {
    Request request;
    TickDue due;
    std::int64_t index = 0;
    double measuredMs = 0;
    {
      std::unique_lock lock(mutex_);
      AwaitWork(lock, due, index, measuredMs);
      if (!due) {
        if (queue_.empty()) break;  // stopping, and everything queued was served
        request = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (due) {
      due(index, measuredMs);
    } else if (request.IsLoop()) {
      RunLoop(request);
    } else {
      request.call(library_.get());
    }
  }
  // A driver is closed on the thread that made all its calls, after the last of them.
  library_.reset();
  std::lock_guard lock(mutex_);
  ended_ = true;
  endedChanged_.notify_all();
}

void DeviceThread::AwaitWork(std::unique_lock<std::mutex>& lock, TickDue& due, std::int64_t& index,
                             double& measuredMs) {
  for (;;) {
    if (stopping_ || !tickDue_) {
      if (!queue_.empty() || stopping_) return;
      wake_.wait(lock);
      continue;
    }
    const double deadline = tickOriginMs_ + static_cast<double>(nextTick_) * tickIntervalMs_;
    const double left = deadline - clock_.NowMs();
    if (left > 0 && !queue_.empty()) return;  // a call before the tick that is not due yet
    const std::uint64_t start = tickStart_;
    if (left > kDeadlineSleepMs) {
      // Woken by a request or a new start: look again. Timed out: the last stretch.
      if (wake_.wait_for(lock, std::chrono::duration<double, std::milli>(left - kDeadlineSleepMs)) ==
              std::cv_status::no_timeout ||
          !queue_.empty() || stopping_ || start != tickStart_)
        continue;
    }
    if (left > 0) {
      lock.unlock();
      clock_.SleepUntil(deadline);
      lock.lock();
      if (stopping_ || start != tickStart_) continue;  // stopped or started anew meanwhile
    }
    // Due: the latest deadline that has passed, read as the thread woke.
    measuredMs = clock_.NowMs();
    const auto passed = static_cast<std::int64_t>(std::floor((measuredMs - tickOriginMs_) / tickIntervalMs_));
    index = std::max(nextTick_, passed);
    nextTick_ = index + 1;
    due = tickDue_;
    return;
  }
}

void DeviceThread::RunLoop(Request& loop) {
  bool cancelled = false;
  {
    std::lock_guard lock(mutex_);
    cancelled = loop.cancelled || !library_;
    loopRunning_ = !cancelled;
    loopRunId_ = loop.runId;
    loopCancelled_ = false;
  }
  ReadingResult result{loop.runId, 0.0, 0, cancelled};
  if (!cancelled) {
    const double fromMs = loop.fromMs.value_or(clock_.NowMs());
    const ReadingSum sum = ReadPotentialFrom(*library_, clock_, fromMs, loop.samplingWindowMs, [this] {
      ServeWaitingCalls();
      return !loopCancelled_;
    });
    std::lock_guard lock(mutex_);
    loopRunning_ = false;
    result.sum = sum.sum;
    result.count = sum.count;
    result.unusable = sum.unusable;
    result.cancelled = loopCancelled_;
  }
  loop.done(result);
}

void DeviceThread::ServeWaitingCalls() {
  for (;;) {
    Request request;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || queue_.front().IsLoop()) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    request.call(library_.get());
  }
}

}  // namespace marvane
