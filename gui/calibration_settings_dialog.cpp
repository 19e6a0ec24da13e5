#include "calibration_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "qt_text.h"
#include "ui_CALIBRATION_SETTINGS.h"

namespace marvane {

namespace {

// The boxes' items stand in the order of the enumerations.
template <typename E>
int Index(E value) {
  return static_cast<int>(value);
}

}  // namespace

CalibrationSettingsDialog::CalibrationSettingsDialog(CalibrationSettingsFields& fields, MessageBoxService& boxes,
                                                     QWidget* parent)
    : QDialog(parent), fields_(fields), boxes_(boxes), ui_(std::make_unique<Ui::CALIBRATION_SETTINGS>()) {
  ui_->setupUi(this);
  ui_->unitEdit->setText(QtText(fields.unit));
  ui_->modelBox->setCurrentIndex(Index(fields.model));
  ui_->heightsBox->setCurrentIndex(Index(fields.heights));
  ui_->heightBox->setCurrentIndex(fields.calculatedHeight ? 1 : 0);
  ui_->thresholdEdit->setText(QtText(fields.threshold));
  ui_->cutOffEdit->setText(QtText(fields.cutOff));
  ui_->widthEdit->setText(QtText(fields.width));
  ui_->baselineEdit->setText(QtText(fields.baseline));
  ui_->temperatureEdit->setText(QtText(fields.temperature));
  ui_->chargeEdit->setText(QtText(fields.charge));
  ui_->driftCheck->setChecked(fields.drift == DriftCorrection::Checks);
  ui_->recoveryEdit->setText(QtText(fields.recovery));
  ui_->slopeLowEdit->setText(QtText(fields.slopeLow));
  ui_->slopeHighEdit->setText(QtText(fields.slopeHigh));
  ui_->carryOverEdit->setText(QtText(fields.carryOver));
  connect(ui_->ok, &QPushButton::clicked, this, &CalibrationSettingsDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CalibrationSettingsDialog::~CalibrationSettingsDialog() = default;

CalibrationSettingsFields CalibrationSettingsDialog::Shown() const {
  CalibrationSettingsFields shown;
  shown.unit = CoreText(ui_->unitEdit->text());
  shown.model = static_cast<CalibrationModel>(ui_->modelBox->currentIndex());
  shown.heights = static_cast<HeightRule>(ui_->heightsBox->currentIndex());
  shown.calculatedHeight = ui_->heightBox->currentIndex() == 1;
  shown.threshold = CoreText(ui_->thresholdEdit->text());
  shown.cutOff = CoreText(ui_->cutOffEdit->text());
  shown.width = CoreText(ui_->widthEdit->text());
  shown.baseline = CoreText(ui_->baselineEdit->text());
  shown.temperature = CoreText(ui_->temperatureEdit->text());
  shown.charge = CoreText(ui_->chargeEdit->text());
  shown.drift = ui_->driftCheck->isChecked() ? DriftCorrection::Checks : DriftCorrection::None;
  shown.recovery = CoreText(ui_->recoveryEdit->text());
  shown.slopeLow = CoreText(ui_->slopeLowEdit->text());
  shown.slopeHigh = CoreText(ui_->slopeHighEdit->text());
  shown.carryOver = CoreText(ui_->carryOverEdit->text());
  return shown;
}

void CalibrationSettingsDialog::accept() {
  CalibrationSettingsFields shown = Shown();
  if (fields_.check) {
    if (const std::string error = fields_.check(shown); !error.empty()) {
      boxes_.MessageBox(error, kCalibrationSettingsCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  shown.check = std::move(fields_.check);
  fields_ = std::move(shown);
  QDialog::accept();
}

bool RunCalibrationSettingsDialog(QWidget* parent, CalibrationSettingsFields& fields, MessageBoxService& boxes) {
  CalibrationSettingsDialog dialog(fields, boxes, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
