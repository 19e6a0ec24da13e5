#pragma once
// A stand-in for the device library: records every call in order, as text such as
// "DevQuery(24,5)", and gives scripted answers. It keeps an owner name the way a library
// does (DevSetInfo(2, name) sets what DevGetInfo(2, 0) answers).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/clock.h"
#include "device/device_library.h"

namespace marvane::test {

// Shared with the test, so it outlives a device that its device thread destroys.
class CallLog {
 public:
  void Add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    threads_.insert(std::this_thread::get_id());
  }
  // The threads the calls came from.
  std::set<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  void NoteDestroyed() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    destroyedOn_ = std::this_thread::get_id();
  }
  bool Destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
  }
  std::thread::id DestroyedOn() const {
    std::lock_guard lock(mutex_);
    return destroyedOn_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::set<std::thread::id> threads_;
  bool destroyed_ = false;
  std::thread::id destroyedOn_;
};

class RecordingDevice final : public DeviceLibrary {
 public:
  explicit RecordingDevice(std::shared_ptr<CallLog> callLog = std::make_shared<CallLog>()) : log(std::move(callLog)) {}
  ~RecordingDevice() override { log->NoteDestroyed(); }

  std::shared_ptr<CallLog> log;

  // Scripted answers; set them before the device is handed to a device thread.
  std::map<std::uint16_t, double> queryAnswers;  // a module not listed answers kReadyAnswer
  double readingRate = 0;                        // DevQuery(20, kReadingRateRequest): not known
  std::map<std::uint16_t, std::string> moduleTexts;
  std::string owner;
  // What DevGetInfo(kSettingsComplaintSelector) answers, one text a call; "" when used up.
  std::vector<std::string> settingsComplaints;
  // The value of reading number n (1, 2, ...); 0 V when not set.
  std::function<double(int)> reading;
  // When set, each DevReadValue lets conversionMs pass on this clock.
  Clock* clock = nullptr;
  double conversionMs = 1.0;
  // False leaves the pairs DevWriteValue(20,0), DevReadValue(20) out of the log, for
  // loops that run without end.
  bool logReadings = true;
  // Called after reading number n was recorded, on the caller's thread.
  std::function<void(int)> onRead;
  // Called after each DevWriteValue was recorded, on the caller's thread.
  std::function<void(std::uint16_t module, std::uint8_t value)> onWrite;
  // Called as DevReload is recorded, on the caller's thread: a slow driver's reload.
  std::function<void()> onReload;

  double DevQuery(std::uint16_t module, double request) override {
    log->Add(Text("DevQuery", module, request));
    if (request == kReadingRateRequest) return module == PotentialMeterModule ? readingRate : 0.0;
    const auto it = queryAnswers.find(module);
    return it == queryAnswers.end() ? kReadyAnswer : it->second;
  }
  void DevSetParameter(std::uint16_t parameter, double value) override {
    log->Add(Text("DevSetParameter", parameter, value));
  }
  std::string DevGetInfo(std::uint16_t selector, double argument) override {
    log->Add(Text("DevGetInfo", selector, argument));
    if (selector == kOwnerSelector) return owner;
    if (selector == kSettingsComplaintSelector) {
      if (settingsComplaints.empty()) return "";
      std::string complaint = settingsComplaints.front();
      settingsComplaints.erase(settingsComplaints.begin());
      return complaint;
    }
    const auto it = moduleTexts.find(static_cast<std::uint16_t>(argument));
    return selector == kModuleTextSelector && it != moduleTexts.end() ? it->second : std::string();
  }
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) override {
    log->Add(Text("DevSetInfo", selector, text));
    if (selector == kOwnerSelector) owner = text;
    return owner;
  }
  double DevReadValue(std::uint16_t module) override {
    if (logReadings || module != PotentialMeterModule) log->Add(Text("DevReadValue", module));
    if (clock) clock->SleepFor(conversionMs);
    const int n = ++readings_;
    const double value = reading ? reading(n) : 0.0;
    if (onRead) onRead(n);
    return value;
  }
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override {
    if (logReadings || module != PotentialMeterModule) log->Add(Text("DevWriteValue", module, static_cast<int>(value)));
    if (onWrite) onWrite(module, value);
  }
  void DevReload() override {
    log->Add("DevReload()");
    if (onReload) onReload();
  }

  int ReadingsMade() const { return readings_; }

 private:
  template <typename... Args>
  static std::string Text(const char* name, const Args&... args) {
    std::ostringstream out;
    out << name << '(';
    const char* separator = "";
    ((out << separator << args, separator = ","), ...);
    out << ')';
    return out.str();
  }

  std::atomic<int> readings_{0};
};

}  // namespace marvane::test
