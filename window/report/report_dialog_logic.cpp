#include "report/report_dialog_logic.h"

namespace marvane {

ReportDialog::ReportDialog(ReportInputs& inputs, ReportDialogPort& port)
    : inputs_(inputs),
      port_(port),
      parameters_(ReportParametersOf(inputs.display)),
      timeAxis_(inputs.timeAxis),
      potentialAxis_(inputs.potentialAxis) {}

namespace {

// The edits show the stored values with the decimals they need (a width with one at
// least), up to what the operator would type.
constexpr int kShownDecimalsMax = 6;

}  // namespace

void ReportDialog::Setup() {
  // The values shown are the values used: each text is read back as if typed.
  const std::string width = TrimmedFixedText(parameters_.peakWidth, 1, kShownDecimalsMax);
  const std::string cutOff = TrimmedFixedText(parameters_.cutOffLevel, 0, kShownDecimalsMax);
  port_.SetEditText(kReportWidthEdit, width);
  port_.SetEditText(kReportCutOffEdit, cutOff);
  // A stored 0 is refused by this read-back and simply stays in force, as a refused text leaves
  // the field alone.
  EditChanged(kReportWidthEdit, width);
  EditChanged(kReportCutOffEdit, cutOff);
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
  // Other ids must not reach the choice below, which would take them for the calculated method.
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

void ReportDialog::Print() {
  if (port_.PrintRunning()) return;
  port_.PrintReport({port_.ReportText(), parameters_.peakHeightMethod});
}

void ReportDialog::Help() { port_.ShowHelpSection(kReportHelpSection); }

void ReportDialog::AddToCalibration() {
  const ReportCalibrationHooks& hooks = inputs_.calibration;
  // Both hooks are tested before the first is called, so no run is saved that could not be handed
  // on.
  if (!hooks.saveRun || !hooks.addFile) return;
  if (const std::optional<std::filesystem::path> file = hooks.saveRun()) hooks.addFile(*file);
}

bool ReportDialog::Close() {
  if (port_.PrintRunning()) return false;
  StoreReportParameters(parameters_, inputs_.display);
  return true;
}

}  // namespace marvane
