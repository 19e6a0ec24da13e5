#pragma once
// The measuring system seen outside a run: Module info (702) shows the description and the
// readiness of the three modules, Hardware calibration (603) lets the operator edit the
// device library's settings file "rtqdev.ini" in the start-up folder and makes the library
// read it again. Neither claims nor releases the system.
//
// A reload may take the driver long (a bench meter is found by a scan of many seconds),
// far longer than a call that needs an answer waits. So the driver's complaint about its
// settings is asked in its turn right behind the reload, and its answer comes back to the
// window's thread, which meanwhile stays free: the box is shown then, and Yes opens the
// settings again. While a reload is over due, the status row says so, and the driver is
// given kReloadNoAnswerMs before it is told not to answer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "audit/audit_trail.h"
#include "device/clock.h"
#include "device/device_library.h"
#include "device/reading_loops.h"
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
// Status text 907 while a reload has taken the driver longer than kSlowReloadMs.
inline constexpr const char* kReloadingText = "Measuring system still loading";

// The fields of "MODULES": per module (20, 24, 25) the texts of the controls 101 and 102,
// 103 and 104, 105 and 106; and the sample changer (26) in 107 and 108 when the library
// has one: when it describes the module or answers it ready (a library that knows nothing
// of a changer gives no text and answers not ready).
// What the system says of its modules, as Module info shows it, one a line: "20 Simulated
// meter: OK" (the meter, the timer, the valve controller, and the sample changer where
// there is one). The device is asked; each question waits as a call of the device thread does.
std::string ModuleInfoText(DeviceLibrary& device);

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
  // After this long a reload still under way is shown in the status row.
  static constexpr double kSlowReloadMs = 2000.0;
  // How long a driver may take over a reload before it is told not to answer, in place of
  // RunControl::kNoAnswerMs: three times the longest scan of a bench meter.
  static constexpr double kReloadNoAnswerMs = 60000.0;

  // device is the device library (in the program the device thread) and loops its
  // questions that come back without waiting; clock times a reload. All must outlive the
  // part.
  HardwarePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device, ReadingLoops& loops,
               const Clock& clock);

  void Register(CommandTable& table);

  // At start-up: when the library cannot use all of its settings, tells the operator its
  // whole complaint and offers to edit them, once its answer has come.
  void CheckDeviceSettings();

  // True from a reload until the driver's complaint after it has come back.
  bool reloading() const { return reloading_; }
  // Called about once a second: a reload under way for kSlowReloadMs is shown in status
  // text 907, and the text is taken away once it is over.
  void CheckReload();

  // Where each write of the settings file is recorded line by line; it asks for the reason
  // first where the lab requires one (Cancel goes back to the text, edits and all).
  void SetAuditTrail(AuditTrail* trail) { audit_ = trail; }

 private:
  void ModuleInfo();
  void EditDeviceSettings();
  // One showing of the settings until they are written or the dialog is cancelled; NoFile
  // when there is no file to show.
  enum class Edit { Written, Cancelled, NoFile };
  Edit EditSettingsOnce();
  // Shows the settings; written, they are reloaded and the complaint asked behind them.
  void EditAndReload();
  // Asks the library for its complaint in its turn; edited: after the operator's edit.
  void AskComplaint(bool edited);
  // The complaint of question number `question` came back: told, with the offer to edit
  // again. An answer overtaken by a later question is dropped.
  void ComplaintCame(std::uint64_t question, bool edited, const std::string& complaint);
  void EndReload();
  void Tell(const std::string& text);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  DeviceLibrary& device_;
  ReadingLoops& loops_;
  const Clock& clock_;
  std::uint64_t questions_ = 0;  // counts AskComplaint; the latest is the one answered
  bool reloading_ = false;
  double reloadSinceMs_ = 0;
  bool reloadShown_ = false;  // kReloadingText is in status text 907
  AuditTrail* audit_ = nullptr;
};

}  // namespace marvane
