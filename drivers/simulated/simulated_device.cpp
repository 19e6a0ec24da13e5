#include "drivers/simulated/simulated_device.h"

#include <cmath>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_names.h"

namespace marvane {

namespace {

constexpr std::uintmax_t kSettingsLimit = 1 << 20;

std::uint64_t Seed(std::uint64_t requested) {
  if (requested != 0) return requested;
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text.append(text.empty() ? "" : ", ").append(item);
  return text;
}

}  // namespace

// The line starts with a placeholder shape, no delay and one stage, because the real one is known
// only after Load. clock_ has to stay declared before line_ and startMs_, which read it while they
// are initialised.
SimulatedDevice::SimulatedDevice(std::filesystem::path workingFolder, SimulatedDeviceOptions options)
    : SettingsDevice(options.claimFolder, options.process ? *options.process : CurrentProcessMark()),
      workingFolder_(std::move(workingFolder)),
      clock_(options.clock ? *options.clock : MonotonicClock()),
      random_(Seed(options.noiseSeed)),
      line_(clock_.NowMs(), 0.0, 1, 1.0),
      startMs_(clock_.NowMs()) {
  Load();
}

void SimulatedDevice::Load() {
  // Found whatever the case of its name, and written back under that name.
  const std::filesystem::path path = FindFileAnyCase(workingFolder_, kDeviceSettingsFileName);
  notes_.clear();
  fault_.reset();
  std::string text(DefaultSimulationSettingsText());
  std::error_code ec;
  // An error while looking for the file leads to the read branch, so a file that may exist is not
  // overwritten with defaults.
  if (!std::filesystem::exists(path, ec) && !ec) {
    // Give the operator a file to edit in Hardware calibration.
    if (const FileResult written = WriteFileAtomically(path, text); !written) {
      notes_[PotentialMeterModule] = "Cannot write rtqdev.ini: " + written.error;
      fault_ = SettingsComplaint{0, "", "", "the file cannot be written: " + written.error, 0};
    }
  } else {
    std::vector<std::uint8_t> bytes;
    if (const FileResult read = ReadWholeFile(path, bytes, kSettingsLimit); read) {
      text.assign(bytes.begin(), bytes.end());
    } else {
      notes_[PotentialMeterModule] = "Cannot read rtqdev.ini, defaults used: " + read.error;
      fault_ = SettingsComplaint{0, "", "", "the file cannot be read, so the defaults are used: " + read.error, 0};
    }
  }
  const ParsedSimulationSettings parsed = ParseSimulationSettings(text);
  settings_ = parsed.settings;
  if (!fault_) fault_ = parsed.complaint;
  for (const auto& [module, keys] : parsed.problems) {
    std::string& note = notes_[module];
    const auto more = parsed.unnamedProblems.find(module);
    const std::string others =
        more == parsed.unnamedProblems.end() ? "" : " and " + std::to_string(more->second) + " more";
    note = "Bad " + Join(keys) + others + " in rtqdev.ini, defaults used" + (note.empty() ? "" : "; " + note);
  }
  line_.Configure(settings_.delay * 1000.0, settings_.stages, settings_.mixing * 1000.0);
  // Another sample valve or concentration takes effect with the valves as they are.
  SettleChanger();
  UpdateInlet(clock_.NowMs());
}

// Position 0, before the first move, cannot be in the tray, whose positions start at 1. During a
// move position_ is still the old one, so the old solution keeps flowing.
double SimulatedDevice::SampleConcentration() const {
  const auto at = settings_.tray.find(position_);
  return at == settings_.tray.end() ? settings_.concentration : at->second;
}

// A move of 2 s begun at 1000 ms and noticed at 5000 ms still changes the inlet at 3000 ms. Settle
// before changing the valve mask or the target; otherwise the ended move would be entered with the
// wrong valves, or lost.
void SimulatedDevice::SettleChanger() {
  if (!target_ || clock_.NowMs() < moveEndMs_) return;
  position_ = *target_;
  target_.reset();
  // The changer's solution flows from the end of the move on, however late this is told.
  UpdateInlet(moveEndMs_);
}

void SimulatedDevice::UpdateInlet(double atMs) {
  // Bit 0 is valve 1: with sampleValve 2, a mask of 2 lets the sample in. The setting's range of 1
  // to 8 keeps the shift within the byte.
  const bool flowing = (valveMask_ >> (settings_.sampleValve - 1)) & 1;
  const double inlet = flowing ? SampleConcentration() : 0.0;
  if (inlet != inlet_) {
    inlet_ = inlet;
    line_.SetInlet(atMs, inlet);
  }
}

bool SimulatedDevice::Present(std::uint16_t module) const {
  switch (module) {
    case PotentialMeterModule:
      return settings_.potentialMeter;
    case TimerModule:
      // The timer module also holds the claim: without a usable claim file no run may start.
      return settings_.timer && Claim().Usable();
    case ValveControllerModule:
      return settings_.valveController;
    case SampleChangerModule:
      return !settings_.tray.empty();
    default:
      return false;
  }
}

std::string SimulatedDevice::ModuleText(std::uint16_t module) const {
  std::string name;
  switch (module) {
    case PotentialMeterModule:
      name = settings_.potentialMeter ? "Simulated meter" : "No potential meter";
      break;
    case TimerModule:
      name = !settings_.timer ? "No timer module" : Claim().Usable() ? "Simulated timer" : Claim().Problem();
      break;
    case ValveControllerModule:
      name = settings_.valveController ? "Simulated valves" : "No valve controller";
      break;
    case SampleChangerModule:
      name = settings_.tray.empty() ? "No sample changer" : "Simulated changer";
      break;
    default:
      return "";
  }
  // The dialog shows the first 20 characters: a problem comes first so that it is seen.
  const auto note = notes_.find(module);
  return note == notes_.end() ? name : note->second + "; " + name;
}

double SimulatedDevice::DevQuery(std::uint16_t module, double request) {
  // Each reading takes the conversion time.
  if (request == kReadingRateRequest) return module == PotentialMeterModule ? 1000.0 / settings_.conversion : 0.0;
  if (module == SampleChangerModule) {
    SettleChanger();
    if (target_) return 0.0;  // moving
  }
  return request == kReadinessRequest && Present(module) ? kReadyAnswer : 0.0;
}

void SimulatedDevice::DevSetParameter(std::uint16_t parameter, double value) {
  if (parameter == kInputRangeParameter && std::isfinite(value) && value > 0) inputRange_ = value;
  if (parameter == kMeterSetupParameter) setupValue_ = value;
}

void SimulatedDevice::DevWriteValue(std::uint16_t module, std::uint8_t value) {
  if (module == PotentialMeterModule) {
    conversionStartMs_ = clock_.NowMs();
  } else if (module == ValveControllerModule && settings_.valveController) {
    SettleChanger();
    valveMask_ = value;
    UpdateInlet(clock_.NowMs());
  } else if (module == SampleChangerModule && Present(SampleChangerModule)) {
    SettleChanger();
    // A write during a move replaces the target and starts the full move time again; the old
    // position holds until then.
    target_ = value;
    moveEndMs_ = clock_.NowMs() + settings_.moveTime * 1000.0;
  }
}

double SimulatedDevice::DevReadValue(std::uint16_t module) {
  if (module != PotentialMeterModule) return 0.0;
  // A reading ends one conversion after its start; until then the thread sleeps.
  const double start = conversionStartMs_.value_or(clock_.NowMs());
  conversionStartMs_.reset();
  // The conversion time is already in milliseconds. A late read does not sleep and still gets the
  // value at its conversion's end: started at 1000 with 1 ms, the potential at 1001.
  const double end = start + settings_.conversion;
  const double wait = end - clock_.NowMs();
  if (wait > 0) clock_.SleepFor(wait);
  if (!settings_.potentialMeter) return 0.0;
  return PotentialAt(end);
}

double SimulatedDevice::PotentialAt(double atMs) {
  SettleChanger();
  const double c = line_.OutletAt(atMs);
  // The background's range excludes 0, so the logarithm is finite for pure carrier. With the
  // default values 1e-6 gives 354.96 - 6 * 59.16 = 0 mV, and undiluted sample at 5e-4 about 160
  // mV.
  const double ideal =
      settings_.offset + settings_.e0 + ElectrodeSlope(settings_) * std::log10(settings_.background + c);
  // Each step solved exactly over the time since the last reading, so that the pace of
  // the readings does not change the curve or the noise of the points.
  if (!lastReadingMs_) {
    respondedMv_ = ideal;
    noiseMv_ = settings_.noise > 0 ? settings_.noise * gauss_(random_) : 0.0;
  } else {
    const double h = std::fmax(0.0, atMs - *lastReadingMs_);
    // A response time of 0 cannot be divided by; the electrode then follows at once.
    respondedMv_ =
        settings_.response > 0 ? ideal + (respondedMv_ - ideal) * std::exp(-h / (settings_.response * 1000.0)) : ideal;
    if (settings_.noise > 0) {
      const double keep = std::exp(-h / kNoiseCorrelationMs);
      // The squares of the two weights add up to 1, so the rms stays at the setting for any step:
      // after 1 s, keep is 0.905 and the fresh part weighs 0.426.
      noiseMv_ = noiseMv_ * keep + settings_.noise * std::sqrt(1.0 - keep * keep) * gauss_(random_);
    } else {
      noiseMv_ = 0.0;
    }
    // The variance grows in proportion to time, hence the root: two half steps spread as far as
    // one whole step.
    if (settings_.wander > 0) wanderMv_ += settings_.wander * std::sqrt(h / 60000.0) * gauss_(random_);
  }
  lastReadingMs_ = atMs;
  const double mV = respondedMv_ + noiseMv_ + wanderMv_ + settings_.drift * (atMs - startMs_) / 60000.0;
  const double volts = mV / 1000.0;
  // Only the returned value is clipped; the electrode's state carries on unclipped for the next
  // reading.
  return std::fmax(-inputRange_, std::fmin(inputRange_, volts));
}

void SimulatedDevice::DevReload() { Load(); }

std::unique_ptr<DeviceLibrary> MakeSimulatedDevice(const std::filesystem::path& workingFolder,
                                                   SimulatedDeviceOptions options) {
  return std::make_unique<SimulatedDevice>(workingFolder, std::move(options));
}

}  // namespace marvane
