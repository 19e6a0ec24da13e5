#include "drivers/bench/bench_device.h"

#include <limits>
#include <vector>

#include "common/atomic_file.h"

namespace marvane {

namespace {

constexpr std::uintmax_t kSettingsLimit = 1 << 20;

}  // namespace

BenchDevice::BenchDevice(std::filesystem::path workingFolder, BenchDeviceOptions options)
    : SettingsDevice(options.claimFolder, options.process ? *options.process : CurrentProcessMark()),
      workingFolder_(std::move(workingFolder)) {
  Load();
}

BenchDevice::~BenchDevice() = default;

void BenchDevice::Load() {
  // The old meter and board are let go before the new ones are taken: they may be the same.
  meter_.reset();
  valves_.reset();
  fileFault_.reset();
  const std::filesystem::path path = workingFolder_ / kDeviceSettingsFileName;
  std::string text(DefaultBenchSettingsText());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) {
    // Give the operator a file to edit in Hardware calibration.
    if (const FileResult written = WriteFileAtomically(path, text); !written)
      fileFault_ = SettingsComplaint{0, "", "", "the file cannot be written: " + written.error, 0};
  } else {
    std::vector<std::uint8_t> bytes;
    if (const FileResult read = ReadWholeFile(path, bytes, kSettingsLimit); read)
      text.assign(bytes.begin(), bytes.end());
    else
      fileFault_ = SettingsComplaint{0, "", "", "the file cannot be read, so the defaults are used: " + read.error, 0};
  }
  const ParsedBenchSettings parsed = ParseBenchSettings(text);
  settings_ = parsed.settings;
  if (!fileFault_) fileFault_ = parsed.complaint;
  meter_ = std::make_unique<SigrokMeter>(settings_, parsed.lines);
  valves_ = std::make_unique<ModbusValves>(settings_);
  // The valves as the program last set them, on the board now named.
  if (valveMask_ && valves_->Ready()) valves_->Write(*valveMask_);
}

std::optional<SettingsComplaint> BenchDevice::SettingsFault() const {
  if (fileFault_) return fileFault_;
  return meter_ ? meter_->Fault() : std::nullopt;
}

bool BenchDevice::Present(std::uint16_t module) const {
  switch (module) {
    case PotentialMeterModule:
      return meter_->Ready();
    case TimerModule:
      // The timer module also holds the claim: without a usable claim file no run may start.
      return Claim().Usable();
    case ValveControllerModule:
      return valves_->Ready();
    default:
      return false;
  }
}

std::string BenchDevice::ModuleText(std::uint16_t module) const {
  std::string text;
  switch (module) {
    case PotentialMeterModule:
      // The dialog shows the first 20 characters: a problem comes first so that it is seen.
      text = meter_->Problem().empty() ? meter_->Name() : meter_->Problem() + "; " + meter_->Name();
      break;
    case TimerModule:
      text = Claim().Usable() ? "Host clock" : Claim().Problem();
      break;
    case ValveControllerModule:
      text = !valves_->Present()          ? "No valve controller"
             : valves_->Problem().empty() ? "Modbus " + valves_->Name()
                                          : valves_->Problem() + "; Modbus " + valves_->Name();
      break;
    default:
      return "";
  }
  if (text.size() > kDeviceTextLimit) text.resize(kDeviceTextLimit);
  return text;
}

double BenchDevice::DevQuery(std::uint16_t module, double request) {
  if (request == kReadingRateRequest) return module == PotentialMeterModule ? meter_->SamplesPerSecond() : 0.0;
  return request == kReadinessRequest && Present(module) ? kReadyAnswer : 0.0;
}

void BenchDevice::DevSetParameter(std::uint16_t, double) {
  // The input range and the meter's set-up value belong to the meter's own settings here.
}

void BenchDevice::DevWriteValue(std::uint16_t module, std::uint8_t value) {
  if (module == PotentialMeterModule) {
    meter_->Start();
  } else if (module == ValveControllerModule) {
    // Handed to the board's own thread: the next reading never waits for the board.
    valveMask_ = value;
    valves_->Write(value);
  }
}

double BenchDevice::DevReadValue(std::uint16_t module) {
  if (module != PotentialMeterModule) return 0.0;
  const std::optional<double> read = meter_->Read();
  if (!read) return std::numeric_limits<double>::quiet_NaN();
  return settings_.gain * *read + settings_.offset;
}

void BenchDevice::DevReload() { Load(); }

std::unique_ptr<SettingsDevice> MakeBenchDevice(const std::filesystem::path& workingFolder,
                                                BenchDeviceOptions options) {
  return std::make_unique<BenchDevice>(workingFolder, std::move(options));
}

}  // namespace marvane
