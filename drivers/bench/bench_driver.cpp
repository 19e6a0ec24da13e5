// The bench driver as a loadable library (marvane-bench-device.so), loaded with
// --device-library like a maker's driver.

#include "drivers/bench/bench_device.h"
#include "drivers/shared/driver_table.h"

namespace {

std::unique_ptr<marvane::SettingsDevice> Make(const std::filesystem::path& folder) {
  return marvane::MakeBenchDevice(folder);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const MarvaneDriverTable* marvane_driver_entry(uint32_t hostVersion) {
  return hostVersion == MARVANE_DRIVER_VERSION ? marvane::DriverTableOf<Make>() : nullptr;
}
