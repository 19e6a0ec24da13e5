#include "report_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "printing/print_commands.h"
#include "qt_text.h"
#include "ui_REPORT.h"

namespace marvane {

QtReportDialog::QtReportDialog(ReportInputs& inputs, ReportServices services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::REPORT>()), services_(std::move(services)), logic_(inputs, *this) {
  ui_->setupUi(this);
  setFixedSize(size());

  // Only the operator's edits are notifications; the texts set at setup are not.
  connect(ui_->peakWidthEdit, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_.EditChanged(kReportWidthEdit, CoreText(text)); });
  connect(ui_->cutOffEdit, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_.EditChanged(kReportCutOffEdit, CoreText(text)); });
  connect(ui_->maximumRadio, &QRadioButton::clicked, this, [this] { logic_.RadioClicked(kReportMaximumRadio); });
  connect(ui_->calculatedRadio, &QRadioButton::clicked, this, [this] { logic_.RadioClicked(kReportCalculatedRadio); });
  connect(ui_->remakeButton, &QPushButton::clicked, this, [this] { logic_.Remake(); });
  connect(ui_->printButton, &QPushButton::clicked, this, [this] { logic_.Print(); });
  connect(ui_->helpButton, &QPushButton::clicked, this, [this] { logic_.Help(); });
  connect(ui_->addToCalibrationButton, &QPushButton::clicked, this, [this] { logic_.AddToCalibration(); });
  connect(ui_->close, &QPushButton::clicked, this, &QtReportDialog::accept);

  logic_.Setup();
}

QtReportDialog::~QtReportDialog() = default;

void QtReportDialog::accept() {
  if (logic_.Close()) QDialog::accept();
}

void QtReportDialog::reject() {
  if (logic_.MayEnd()) QDialog::reject();
}

void QtReportDialog::SetEditText(int id, const std::string& text) {
  // An id other than these two gives a null pointer, and the call then does nothing.
  QLineEdit* edit = id == kReportWidthEdit ? ui_->peakWidthEdit : id == kReportCutOffEdit ? ui_->cutOffEdit : nullptr;
  if (edit) edit->setText(LinesFromCore(text));
}

void QtReportDialog::SetRadioChecked(int id, bool checked) {
  QRadioButton* radio = id == kReportMaximumRadio      ? ui_->maximumRadio
                        : id == kReportCalculatedRadio ? ui_->calculatedRadio
                                                       : nullptr;
  // setChecked emits toggled but not clicked, so a radio set by the logic does not come back to it
  // as RadioClicked.
  if (radio) radio->setChecked(checked);
}

void QtReportDialog::SetReportText(const std::string& text) { ui_->reportText->setPlainText(LinesFromCore(text)); }

std::string QtReportDialog::ReportText() const { return LinesToCore(ui_->reportText->toPlainText()); }

// Qt stacks override cursors: every call with true needs a later one with false, or the wait
// cursor stays.
void QtReportDialog::SetWaitCursor(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtReportDialog::PrintReport(const ReportPrintRequest& request) {
  if (services_.print) services_.print(request);
}

void QtReportDialog::ShowHelpSection(const std::string& section) {
  if (services_.showHelp) services_.showHelp(section);
}

bool QtReportDialog::PrintRunning() const { return ReportPrintRunning(); }

bool RunReportDialog(QWidget* parent, ReportInputs& inputs, ReportServices services) {
  QtReportDialog dialog(inputs, std::move(services), parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
