#pragma once
// Where the program's DeviceLibrary comes from: the simulated line by default, or a
// maker's driver that the operator names with --device-library PATH.

#include <filesystem>
#include <memory>
#include <optional>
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

// The measuring system the program and marvane-tool measure with, chosen in this one
// place: the driver at library when one is named (OpenDeviceLibrary), else the simulated
// line; both for workingFolder, where their "rtqdev.ini" lives. Null, with error saying
// why, when the named driver cannot be used.
std::unique_ptr<DeviceLibrary> OpenMeasuringSystem(const std::optional<std::filesystem::path>& library,
                                                   const std::filesystem::path& workingFolder, std::string& error);

// The measuring system when no driver is named: the simulated line.
inline std::unique_ptr<DeviceLibrary> DefaultMeasuringSystem(const std::filesystem::path& workingFolder) {
  return MakeSimulatedDevice(workingFolder);
}

// Where the drivers built with the program are, for a program file: the build tree's
// drivers folder when the program runs from its build tree (buildFolder/gui/marvane,
// buildFolder/tools/marvane-tool), else the folder they are installed in.
std::filesystem::path DriverFolderFor(const std::filesystem::path& program, const std::filesystem::path& buildFolder,
                                      const std::filesystem::path& installedFolder);
// The same for this process, with this build's folders.
std::filesystem::path DriverFolder();

}  // namespace marvane
