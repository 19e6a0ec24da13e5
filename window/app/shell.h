#pragma once
// The program as a whole: Config write (108), Exit (109) and the close routine, Help
// index (701) and About (703).

#include <functional>

#include "app/document.h"
#include "audit/audit_trail.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class ShellPart {
 public:
  ShellPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DocumentPart& document);

  void Register(CommandTable& table);

  // The close routine (Exit, or the window's close box): after the unsaved-data question
  // and, when the working settings differ from the settings file, the question whether to
  // write them (Yes writes, No leaves the file, Cancel keeps the program running): Stop,
  // the points released, the timer killed and the window destroyed. True when the window
  // is gone; false when the operator kept it.
  bool Close();
  bool closed() const { return closed_; }
  // What else must agree before the window closes (an unsaved calibration).
  void AlsoAskBeforeClosing(std::function<bool()> canClose) { alsoAsk_ = std::move(canClose); }
  // Where each write of the settings file is recorded, field by field; a changed method
  // asks for the reason first where the lab requires one.
  void SetAuditTrail(AuditTrail* trail) { audit_ = trail; }

 private:
  void ConfigWrite();
  // True when the settings may be left as the file holds them: no difference, the
  // operator's No, or Yes and a write that succeeded.
  bool SettingsMayGo();
  bool WriteSettingsOrSay();

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  DocumentPart& document_;
  bool closed_ = false;
  std::function<bool()> alsoAsk_;
  AuditTrail* audit_ = nullptr;
};

}  // namespace marvane
