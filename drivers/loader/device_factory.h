#pragma once
// Where the program's DeviceLibrary comes from: the simulated line by default, or a
// maker's driver that the operator names with --device-library PATH.

#include <filesystem>
#include <memory>
#include <string>

#include "device/device_library.h"
#include "drivers/simulated/simulated_device.h"

namespace marvane {

// Loads the driver at path (never one found by a search: a bare name is taken in the
// current folder) and opens it for workingFolder. On failure returns null and says why
// in error.
std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(const std::filesystem::path& path,
                                                 const std::filesystem::path& workingFolder, std::string& error);
// The same for the current folder.
std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(const std::filesystem::path& path, std::string& error);

}  // namespace marvane
