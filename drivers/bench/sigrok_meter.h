#pragma once
// The potential meter of the bench driver: a device that libsigrok drives, read in a
// libsigrok session that runs on a thread of the meter's own from open to close. The
// session's data feed keeps what the meter sends; a reading waits for the first value
// sent after it was started.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device/settings_complaint.h"
#include "drivers/bench/bench_settings.h"

struct sr_analog_meaning;

namespace marvane {

// "" for a value in DC volts (or volts without AC or DC said), else why it cannot be used:
// "the meter measures ohms, not volts".
std::string MeterUnitProblem(const sr_analog_meaning& meaning);

class SigrokMeter {
 public:
  // Finds, opens and starts the meter the settings name; waits until it sends or has
  // failed. lines are the settings' lines by key, for a complaint about a refused value.
  SigrokMeter(const BenchSettings& settings, const std::map<std::string, std::size_t>& lines);
  // Stops the session and closes the meter.
  ~SigrokMeter();
  SigrokMeter(const SigrokMeter&) = delete;
  SigrokMeter& operator=(const SigrokMeter&) = delete;

  // True while the session runs and the last reading came in time.
  bool Ready() const;
  // Why it is not ready ("" when it is).
  std::string Problem() const;
  // The meter's vendor, model and version as libsigrok reports them.
  std::string Name() const;
  // A setting the meter or libsigrok refused, with its line.
  std::optional<SettingsComplaint> Fault() const;
  // The longest a reading waits.
  std::chrono::milliseconds Timeout() const { return timeout_; }
  // The sample rate libsigrok gives for the meter, in hertz; 0 when it gives none. A
  // reading waits for the next sample, so the meter gives at most this many a second.
  double SamplesPerSecond() const;

  // Starts a reading: the next Read gives the first value sent after this.
  void Start();
  // The value of the reading started last (volts as the meter reads them), waiting at most
  // Timeout(); nullopt, with Problem() saying why, when none came or it is not in volts.
  std::optional<double> Read();

  // Called by the session's data feed on the meter's thread.
  // unitProblem: MeterUnitProblem of the value's meaning.
  void Received(double value, const std::string& unitProblem);
  void Ended();

 private:
  struct Session;
  void Run(BenchSettings settings, std::map<std::string, std::size_t> lines);
  void Fail(std::string problem, std::optional<SettingsComplaint> fault = std::nullopt);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;  // the session has started, or failed to (problem_ says)
  bool running_ = false;
  bool stopping_ = false;
  std::string problem_;
  std::string name_;
  std::optional<SettingsComplaint> fault_;
  std::optional<double> value_;  // the first value since Start
  std::string unitProblem_;      // set when that value is not in DC volts
  std::chrono::milliseconds timeout_{2000};
  double samplesPerSecond_ = 0;
  // Keeps session_ alive while sr_session_stop runs on another thread. sr_session_stop may
  // end the session at once on the thread that calls it, whose data feed then takes
  // mutex_: it is never called with mutex_ held. Taken before mutex_ where both are.
  std::mutex sessionMutex_;
  Session* session_ = nullptr;  // while running
  std::thread thread_;
};

}  // namespace marvane
