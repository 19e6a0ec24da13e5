#pragma once
// The simulated flow-injection line, the default measuring system. The valve mask decides
// what flows: while the sample valve is open the sample enters the carrier stream, travels
// to the electrode with a transport delay and disperses in a few mixing stages. The
// electrode answers E = offset + e0 + slope * log10(background + c), followed with a
// first-order response time, with correlated noise and a drift (a linear part and a
// random wander), clipped to the input range (parameter 45). The line follows the clock, not the
// calls, so readings at any pace trace the same curve; each reading takes the conversion
// time, slept on the clock.
//
// A tray (module 26) holds a solution at each position; a move takes the move time, and
// the sample valve then draws the solution of the changer's position.
//
// Its settings are "rtqdev.ini" in the working folder (written with its defaults when
// missing, re-read by DevReload); the claim is kept in a ClaimFile.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "device/clock.h"
#include "device/device_library.h"
#include "drivers/shared/claim_file.h"
#include "drivers/shared/driver_table.h"
#include "drivers/simulated/flow_line.h"
#include "drivers/simulated/simulation_settings.h"

namespace marvane {

struct SimulatedDeviceOptions {
  Clock* clock = nullptr;              // the process's monotonic clock when null
  std::filesystem::path claimFolder;   // DefaultClaimFolder() when empty
  std::optional<ProcessMark> process;  // the claiming process: this one when not set
  std::uint64_t noiseSeed = 0;         // 0: a seed from the system
};

// The input range until parameter 45 sets one, volts.
inline constexpr double kDefaultInputRange = 2.0;

class SimulatedDevice final : public SettingsDevice {
 public:
  SimulatedDevice(std::filesystem::path workingFolder, SimulatedDeviceOptions options);

  double DevQuery(std::uint16_t module, double request) override;
  void DevSetParameter(std::uint16_t parameter, double value) override;
  double DevReadValue(std::uint16_t module) override;
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override;
  void DevReload() override;
  std::optional<SettingsComplaint> SettingsFault() const override { return fault_; }

  const SimulationSettings& Settings() const { return settings_; }
  double InputRange() const { return inputRange_; }

 private:
  void Load();
  // The inlet from atMs on, from the valves and the changer's position.
  void UpdateInlet(double atMs);
  bool Present(std::uint16_t module) const;
  std::string ModuleText(std::uint16_t module) const override;
  // The electrode's potential at atMs, volts, within the input range.
  double PotentialAt(double atMs);

  std::filesystem::path workingFolder_;
  Clock& clock_;
  std::mt19937_64 random_;
  std::normal_distribution<double> gauss_{0.0, 1.0};

  SimulationSettings settings_;
  std::map<std::uint16_t, std::string> notes_;  // per module: what went wrong with the settings
  std::optional<SettingsComplaint> fault_;      // the first of it, whole
  FlowLine line_;
  double startMs_;
  double inputRange_ = kDefaultInputRange;
  double setupValue_ = 0.0;  // parameter 40, kept but without effect
  std::uint8_t valveMask_ = 0;
  double inlet_ = 0.0;  // the concentration let into the line now
  std::optional<double> conversionStartMs_;
  // The electrode's state between readings: the potential it has reached (response), the
  // noise and the wander of the drift, and the time of the last reading.
  std::optional<double> lastReadingMs_;
  double respondedMv_ = 0.0;
  double noiseMv_ = 0.0;
  double wanderMv_ = 0.0;
  // The sample changer: where it is, and where it goes until moveEndMs_.
  int position_ = 0;  // 0 before the first move
  std::optional<int> target_;
  double moveEndMs_ = 0.0;
  // A move that has ended puts the changer at its target.
  void SettleChanger();
  // The concentration the sample valve draws now, mol/L.
  double SampleConcentration() const;
};

std::unique_ptr<DeviceLibrary> MakeSimulatedDevice(const std::filesystem::path& workingFolder,
                                                   SimulatedDeviceOptions options = {});

}  // namespace marvane
