#include "measure/hardware_part.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "audit/audit_text.h"
#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/latin1.h"
#include "device/device_settings_text.h"
#include "workspace/audit_hook.h"
#include "workspace/commands.h"
#include "workspace/status_texts.h"

namespace marvane {

namespace {

constexpr std::array<std::uint16_t, 3> kModules{PotentialMeterModule, TimerModule, ValveControllerModule};

}  // namespace

HardwarePart::HardwarePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device,
                           ReadingLoops& loops, const Clock& clock)
    : ws_(ws), ports_(ports), ops_(ops), device_(device), loops_(loops), clock_(clock) {}

void HardwarePart::Register(CommandTable& table) {
  table.Add(CM_MODULE_INFO, [this](int) { ModuleInfo(); });
  table.Add(CM_DEVICE_SETTINGS, [this](int) { EditDeviceSettings(); });
}

namespace {

ModuleInfoFields::Module ModuleOf(DeviceLibrary& device, std::uint16_t code) {
  ModuleInfoFields::Module module;
  // The library's texts are bytes; a maker's driver may give Latin-1.
  module.fullDescription = TextOfBytes(device.DevGetInfo(kModuleTextSelector, code));
  module.description = std::string(Utf8Prefix(module.fullDescription, kModuleTextLimit));
  module.readiness = device.DevQuery(code, kReadinessRequest) == kReadyAnswer ? kModuleReady : kModuleNotReady;
  return module;
}

}  // namespace

std::string ModuleInfoText(DeviceLibrary& device) {
  std::string text;
  std::vector<std::uint16_t> codes(kModules.begin(), kModules.end());
  codes.push_back(SampleChangerModule);
  for (const std::uint16_t code : codes) {
    const ModuleInfoFields::Module module = ModuleOf(device, code);
    if (code == SampleChangerModule && module.fullDescription.empty() && module.readiness != kModuleReady) continue;
    text += std::to_string(code) + " " + module.fullDescription + ": " + module.readiness + "\n";
  }
  return text;
}

void HardwarePart::ModuleInfo() {
  ModuleInfoFields fields;
  for (std::size_t i = 0; i < kModules.size(); ++i) fields.modules[i] = ModuleOf(device_, kModules[i]);
  ModuleInfoFields::Module changer = ModuleOf(device_, SampleChangerModule);
  if (!changer.fullDescription.empty() || changer.readiness == kModuleReady) fields.sampleChanger = std::move(changer);
  ports_.dialogs.Run(dialogs::kModules, fields);
  ops_.RepaintGraph();
}

void HardwarePart::Tell(const std::string& text) {
  ports_.boxes.MessageBox(text, kDeviceSettingsCaption, MB_OK | MB_ICONEXCLAMATION);
}

void HardwarePart::AskComplaint(bool edited) {
  const std::uint64_t question = ++questions_;
  loops_.Ask([](DeviceLibrary& device) { return device.DevGetInfo(kSettingsComplaintSelector, 0.0); },
             [this, question, edited](const std::string& complaint) { ComplaintCame(question, edited, complaint); });
}

void HardwarePart::ComplaintCame(std::uint64_t question, bool edited, const std::string& complaint) {
  // A later question asks of the file as it is now; its own answer tells of it.
  if (question != questions_) return;
  EndReload();
  const std::string text = TextOfBytes(complaint);
  const bool again = !text.empty() && ports_.boxes.MessageBox(
                                          std::string("The measuring system cannot use all of its settings in ") +
                                              kDeviceSettingsFileName + ":\n\n" + text + "\n\nEdit the settings again?",
                                          kDeviceSettingsCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  if (again) {
    EditAndReload();
  } else if (edited) {
    ops_.RepaintGraph();
  }
}

void HardwarePart::CheckDeviceSettings() { AskComplaint(false); }

void HardwarePart::EditDeviceSettings() {
  if (ShowNotice(ports_.boxes, kNoticeDeviceSettingsWarning) == IDCANCEL) {
    ops_.RepaintGraph();
    return;
  }
  EditAndReload();
}

void HardwarePart::EditAndReload() {
  // Written and read again until the library can use them or the operator lets it be.
  switch (EditSettingsOnce()) {
    case Edit::Written:
      reloading_ = true;
      reloadSinceMs_ = clock_.NowMs();
      device_.DevReload();
      AskComplaint(true);  // its answer goes on from here
      break;
    case Edit::Cancelled:
      ops_.RepaintGraph();
      break;
    case Edit::NoFile:  // nothing was shown, and nothing is said
      break;
  }
}

void HardwarePart::CheckReload() {
  if (reloading_ && !reloadShown_ && clock_.NowMs() - reloadSinceMs_ >= kSlowReloadMs) {
    ports_.status.SetControlText(ST_RUN, kReloadingText);
    reloadShown_ = true;
  }
}

void HardwarePart::EndReload() {
  reloading_ = false;
  if (!reloadShown_) return;
  reloadShown_ = false;
  // A run's own text there is left as it is.
  if (ports_.status.ControlText(ST_RUN) == kReloadingText) ports_.status.SetControlText(ST_RUN, "");
}

HardwarePart::Edit HardwarePart::EditSettingsOnce() {
  // Read from and written to the start-up folder, where the device library keeps it.
  // Found whatever the case of its name, as the device library finds it.
  const std::filesystem::path path = FindFileAnyCase(ws_.startDirectory, kDeviceSettingsFileName);
  std::vector<std::uint8_t> bytes;
  const FileResult read = ReadWholeFile(path, bytes, kDeviceSettingsReadLimit);
  if (!read) {
    if (read.code == ENOENT || read.code == ENOTDIR) return Edit::NoFile;
    Tell("The hardware settings cannot be shown.\n" + read.error);
    return Edit::Cancelled;
  }
  const DeviceSettingsText file =
      DecodeDeviceSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

  DeviceSettingsFields fields;
  fields.text = file.shown;
  if (file.cut)
    fields.note = std::string(kDeviceSettingsFileName) + " is longer than " + std::to_string(kDeviceSettingsTextLimit) +
                  " characters: only its start is shown. Saving would cut the file to the text shown.";

  // Whatever keeps the text from being written brings the operator back to it, edits and
  // all; only Cancel leaves.
  for (;;) {
    if (!ports_.dialogs.Run(dialogs::kDeviceSettings, fields)) return Edit::Cancelled;
    const std::size_t length = DeviceSettingsTextLength(fields.text);
    if (length > kDeviceSettingsTextLimit) {
      Tell("The text holds " + std::to_string(length) + " characters, and at most " +
           std::to_string(kDeviceSettingsTextLimit) +
           " can be saved (a line break counts as two). Nothing has been written.");
      continue;
    }
    if (file.cut &&
        ports_.boxes.MessageBox(std::string(kDeviceSettingsFileName) + " is longer than the " +
                                    std::to_string(kDeviceSettingsTextLimit) +
                                    " characters shown. Saving writes only the text shown and cuts off "
                                    "the rest of the file.\n\nSave it anyway?",
                                kDeviceSettingsCaption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      continue;
    const EncodedSettings encoded = EncodeDeviceSettings(file, fields.text);
    if (!encoded.bytes) {
      Tell("Line " + std::to_string(encoded.badLine) + " holds a character that " + kDeviceSettingsFileName +
           (file.encoding == TextEncoding::Latin1 ? " cannot hold: the file is Latin-1 text." : " cannot hold.") +
           " Nothing has been written.");
      continue;
    }
    const std::vector<LineChange> changes = TextLineChanges(file.shown, fields.text);
    const std::optional<std::string> reason =
        changes.empty() ? std::string()
                        : AskChangeReason(audit_, ports_, "Save the hardware settings " + path.string());
    if (!reason) continue;
    const FileResult written = WriteFileAtomically(path, *encoded.bytes);
    if (!written) {
      // The program keeps running; the device keeps the settings it has read.
      Tell("The hardware settings could not be saved.\n" + written.error);
      continue;
    }
    for (const LineChange& c : changes)
      RecordAudit(audit_, AuditChange(AuditAction::Modified, AuditObject::DeviceSettings, path.string(), c.item,
                                      c.oldValue, c.newValue, *reason));
    return Edit::Written;
  }
}

}  // namespace marvane
