#pragma once
// "MODULES" (Hardware info) and "CALIBRATION" (Hardware calibration): thin dialogs over
// the fields the core's HardwarePart fills; every rule, the reading and writing of
// rtqdev.ini among them, lives there.

#include <QDialog>
#include <memory>
#include <string>

#include "measure/hardware_part.h"

class QPlainTextEdit;

namespace marvane {

// The six texts of the modules; OK (id 1) ends it.
class ModuleInfoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ModuleInfoDialog(const ModuleInfoFields& fields, QWidget* parent = nullptr);
};

// The settings text in edit 101, with Save and exit (id 1) and Cancel (id 2, the
// default button); Enter in the edit starts a new line.
class DeviceSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DeviceSettingsDialog(const DeviceSettingsFields& fields, QWidget* parent = nullptr);

  // The edit's text as the core holds it: UTF-8 with CR LF between lines, every character
  // as typed (no-break spaces stay what they are).
  std::string text() const;

 private:
  QPlainTextEdit* edit_ = nullptr;
};

// Modal over parent; true for OK.
bool RunModuleInfoDialog(QWidget* parent, const ModuleInfoFields& fields);
// Modal over parent; Save and exit writes the edited text into fields and answers true.
bool RunDeviceSettingsDialog(QWidget* parent, DeviceSettingsFields& fields);

}  // namespace marvane
