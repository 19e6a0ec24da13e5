#pragma once
// The bench driver: the measuring system built from parts on a laboratory bench. The
// electrode's potential (module 20) is read by a meter that libsigrok drives, the valves
// (module 25) are coils of a Modbus relay board, the timer (module 24) is the host's clock.
// Its settings are "rtqdev.ini" in the working folder (written with comments when missing,
// read again by DevReload); the claim is kept in a ClaimFile as the simulation keeps it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "drivers/bench/bench_settings.h"
#include "drivers/bench/modbus_valves.h"
#include "drivers/bench/sigrok_meter.h"
#include "drivers/shared/claim_file.h"
#include "drivers/shared/driver_table.h"

namespace marvane {

struct BenchDeviceOptions {
  std::filesystem::path claimFolder;   // DefaultClaimFolder() when empty
  std::optional<ProcessMark> process;  // the claiming process: this one when not set
};

class BenchDevice final : public SettingsDevice {
 public:
  BenchDevice(std::filesystem::path workingFolder, BenchDeviceOptions options);
  ~BenchDevice() override;

  double DevQuery(std::uint16_t module, double request) override;
  void DevSetParameter(std::uint16_t parameter, double value) override;
  // The meter's value through gain and offset, volts; NaN when no reading came (module 20
  // then answers not ready and its description says why).
  double DevReadValue(std::uint16_t module) override;
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override;
  void DevReload() override;
  std::optional<SettingsComplaint> SettingsFault() const override;

  const BenchSettings& Settings() const { return settings_; }

 private:
  void Load();
  bool Present(std::uint16_t module) const;
  std::string ModuleText(std::uint16_t module) const override;

  std::filesystem::path workingFolder_;
  BenchSettings settings_;
  std::optional<SettingsComplaint> fileFault_;  // what the file itself holds that cannot be used
  std::unique_ptr<SigrokMeter> meter_;
  std::unique_ptr<ModbusValves> valves_;
  std::optional<std::uint8_t> valveMask_;  // as the program last wrote it
};

std::unique_ptr<SettingsDevice> MakeBenchDevice(const std::filesystem::path& workingFolder,
                                                BenchDeviceOptions options = {});

}  // namespace marvane
