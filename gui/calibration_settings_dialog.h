#pragma once
// "Calibration settings": every setting of a calibration file besides its entries. The
// rules are the window's CalibrationSettingsFields and their check; this class moves the
// values between them and the controls.

#include <QDialog>
#include <memory>

#include "calibration_settings/calibration_settings_dialog.h"
#include "workspace/notices.h"

namespace Ui {
class CALIBRATION_SETTINGS;
}  // namespace Ui

namespace marvane {

class CalibrationSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // OK's refusals go to boxes with the exclamation icon; the dialog then stays open.
  CalibrationSettingsDialog(CalibrationSettingsFields& fields, MessageBoxService& boxes, QWidget* parent = nullptr);
  ~CalibrationSettingsDialog() override;

  Ui::CALIBRATION_SETTINGS& ui() { return *ui_; }
  void accept() override;

 private:
  CalibrationSettingsFields Shown() const;

  CalibrationSettingsFields& fields_;
  MessageBoxService& boxes_;
  std::unique_ptr<Ui::CALIBRATION_SETTINGS> ui_;
};

// True for OK, with the fields holding what was typed.
bool RunCalibrationSettingsDialog(QWidget* parent, CalibrationSettingsFields& fields, MessageBoxService& boxes);

}  // namespace marvane
