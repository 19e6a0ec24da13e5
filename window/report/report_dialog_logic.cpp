#include "report/report_dialog_logic.h"

namespace marvane {

ReportDialog::ReportDialog(ReportInputs& inputs, ReportDialogPort& port)
    : inputs_(inputs),
      port_(port),
      parameters_(ReportParametersOf(inputs.display)),
      timeAxis_(inputs.timeAxis),
      potentialAxis_(inputs.potentialAxis) {}

void ReportDialog::Setup() {
  port_.SetEditText(kReportWidthEdit, FixedText(parameters_.peakWidth, 0, 1));
  port_.SetEditText(kReportCutOffEdit, FixedText(parameters_.cutOffLevel, 0, 0));
  port_.SetRadioChecked(kReportMaximumRadio, parameters_.peakHeightMethod == kPeakHeightMaximum);
  port_.SetRadioChecked(kReportCalculatedRadio, parameters_.peakHeightMethod == kPeakHeightCalculated);
  Remake();
}

void ReportDialog::EditChanged(int id, std::string_view text) {
  double* field = id == kReportWidthEdit    ? &parameters_.peakWidth
                  : id == kReportCutOffEdit ? &parameters_.cutOffLevel
                                            : nullptr;
  if (!field) return;
  ParseReportValue(text.substr(0, kReportEditChars), *field);
}

void ReportDialog::RadioClicked(int id) {
  if (id != kReportMaximumRadio && id != kReportCalculatedRadio) return;
  parameters_.peakHeightMethod = id == kReportMaximumRadio ? kPeakHeightMaximum : kPeakHeightCalculated;
  port_.SetRadioChecked(kReportMaximumRadio, id == kReportMaximumRadio);
  port_.SetRadioChecked(kReportCalculatedRadio, id == kReportCalculatedRadio);
}

void ReportDialog::Remake() {
  port_.SetWaitCursor(true);
  report_ =
      AnalysePeaks(inputs_.series, inputs_.method.potentialShift.ToDouble(), timeAxis_, potentialAxis_, parameters_);
  port_.SetReportText(report_.text);
  port_.SetWaitCursor(false);
}

void ReportDialog::Print() { port_.PrintReport({port_.ReportText(), parameters_.peakHeightMethod}); }

void ReportDialog::Help() { port_.ShowHelpIndex(); }

void ReportDialog::AddToCalibration() {
  const ReportCalibrationHooks& hooks = inputs_.calibration;
  if (!hooks.saveRun || !hooks.addFile) return;
  if (const std::optional<std::filesystem::path> file = hooks.saveRun()) hooks.addFile(*file);
}

void ReportDialog::Close() { StoreReportParameters(parameters_, inputs_.display); }

}  // namespace marvane
