#pragma once
// The measuring system seen outside a run: Module info (702) shows the description and the
// readiness of the three modules, Hardware calibration (603) lets the operator edit the
// device library's settings file "rtqdev.ini" in the start-up folder and makes the library
// read it again. Neither claims nor releases the system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "device/device_library.h"
#include "workspace/command_table.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The description shown of a module, in characters.
inline constexpr std::size_t kModuleTextLimit = 20;
inline constexpr const char* kModuleReady = "OK";
inline constexpr const char* kModuleNotReady = "not ready";
inline constexpr const char* kDeviceSettingsCaption = "Hardware calibration";
// The most of "rtqdev.ini" that is read; a larger file is refused.
inline constexpr std::uintmax_t kDeviceSettingsReadLimit = std::uintmax_t{1} << 20;

// The fields of "MODULES": per module (20, 24, 25) the texts of the controls 101 and 102,
// 103 and 104, 105 and 106; and the sample changer (26) in 107 and 108 when the library
// has one: when it describes the module or answers it ready (a library that knows nothing
// of a changer gives no text and answers not ready).
struct ModuleInfoFields : DialogFields {
  struct Module {
    std::string description;      // at most kModuleTextLimit characters
    std::string readiness;        // kModuleReady or kModuleNotReady
    std::string fullDescription;  // as the library gave it, for where the cut one is not enough
  };
  std::array<Module, 3> modules;
  std::optional<Module> sampleChanger;
};

// The fields of "CALIBRATION": the text of edit 101 (UTF-8, CR LF between lines), which
// Save and exit gives back edited, and a note, empty unless the file is longer than the
// text shown.
struct DeviceSettingsFields : DialogFields {
  std::string text;
  std::string note;
};

class HardwarePart {
 public:
  // device is the device library (in the program the device thread); it must outlive the
  // part.
  HardwarePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device);

  void Register(CommandTable& table);

  // At start-up: when the library cannot use all of its settings, tells the operator its
  // whole complaint and offers to edit them.
  void CheckDeviceSettings();

 private:
  void ModuleInfo();
  void EditDeviceSettings();
  // One showing of the settings until they are written or the dialog is cancelled; NoFile
  // when there is no file to show.
  enum class Edit { Written, Cancelled, NoFile };
  Edit EditSettingsOnce();
  // After the library has read its settings: true when the operator, told of its
  // complaint, wants to edit them again.
  bool EditAgainAfterComplaint();
  void Tell(const std::string& text);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  DeviceLibrary& device_;
};

}  // namespace marvane
