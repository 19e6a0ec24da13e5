// The simulated line as a loadable driver: the same table a maker's driver fills, so the
// loader is tested with it (marvane-simulated-device.so).

#include "drivers/shared/driver_table.h"
#include "drivers/simulated/simulated_device.h"

namespace {

std::unique_ptr<marvane::SettingsDevice> Make(const std::filesystem::path& folder) {
  return std::make_unique<marvane::SimulatedDevice>(folder, marvane::SimulatedDeviceOptions{});
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const MarvaneDriverTable* marvane_driver_entry(uint32_t hostVersion) {
  return hostVersion == MARVANE_DRIVER_VERSION ? marvane::DriverTableOf<Make>() : nullptr;
}
