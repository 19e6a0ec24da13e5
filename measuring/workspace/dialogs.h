#pragma once
// The table of the modal dialogs the window's logic asks for: each dialog's key, the record
// it works on and its resource name. The logic asks for a dialog by its typed key, so a
// misspelt dialog does not compile and a record of the wrong type does not either; the Qt
// window registers one runner a key, and a test holds it to having a runner for every key.
// One window of the table is not modal: "SEQUENCE_WINDOW" is shown beside the main window
// and stays open, its runner returning at once.

#include <cstddef>
#include <string_view>

#include "workspace/dialog_fields.h"

namespace marvane {

// The records, each defined beside the rules that use it.
struct AuditReasonFields;
struct AxisFields;
struct CalibrationEntryFields;
struct CalibrationSettingsFields;
struct CalibrationWindowFields;
struct DampingFields;
struct DescriptionFields;
struct DeviceSettingsFields;
struct GraphSetupFields;
struct MethodTextFields;
struct ModuleInfoFields;
struct PageSetupFields;
struct ParametersFields;
struct PeriodFields;
struct PrintGraphFields;
struct PrintReportFields;
struct PrintTextFields;
struct PrintDocumentFields;
struct ReportFields;
struct ResultsWindowFields;
struct SequenceWindowFields;
struct ShiftFields;
struct SignFields;
struct ValvesFields;

enum class Dialog : std::size_t {
  GraphSetup,
  Valves,
  MethodInsert,
  MethodDelete,
  Report,
  PageSetup,
  PrintGraph,
  PrintReport,
  PrintText,
  PrintDocument,
  Modules,
  DeviceSettings,
  Parameters,
  Shift,
  TimeAxis,
  PotentialAxis,
  Damping,
  Period,
  Description,
  CalibrationWindow,
  CalibrationEntry,
  CalibrationSettings,
  SequenceWindow,
  AuditReason,
  ResultsWindow,
  Sign,
  About,
};

// How many dialogs there are; the keys run from 0 without a gap.
inline constexpr std::size_t kDialogCount = static_cast<std::size_t>(Dialog::About) + 1;

// The dialog's resource name. Every key has a case (the build treats a missing one as an
// error), so no dialog is without a name.
constexpr std::string_view DialogResource(Dialog dialog) {
  switch (dialog) {
    case Dialog::GraphSetup:
      return "GRAPH_SETUP";
    case Dialog::Valves:
      return "VALVES";
    case Dialog::MethodInsert:
      return "METHOD_INSERT";
    case Dialog::MethodDelete:
      return "METHOD_DELETE";
    case Dialog::Report:
      return "REPORT";
    case Dialog::PageSetup:
      return "PAGE_SETUP";
    case Dialog::PrintGraph:
      return "PRINT_GRAPH";
    case Dialog::PrintReport:
      return "PRINT_REPORT";
    case Dialog::PrintText:
      return "PRINT_TEXT";
    case Dialog::PrintDocument:
      return "PRINT_DOCUMENT";
    case Dialog::Modules:
      return "MODULES";
    case Dialog::DeviceSettings:
      return "CALIBRATION";
    case Dialog::Parameters:
      return "PARAMETERS";
    case Dialog::Shift:
      return "SHIFT";
    case Dialog::TimeAxis:
      return "TIME_AXIS";
    case Dialog::PotentialAxis:
      return "POTENTIAL_AXIS";
    case Dialog::Damping:
      return "DAMPING";
    case Dialog::Period:
      return "PERIOD";
    case Dialog::Description:
      return "DESCRIPTION_0";
    case Dialog::CalibrationWindow:
      return "CALIBRATION_WINDOW";
    case Dialog::CalibrationEntry:
      return "CALIBRATION_ENTRY";
    case Dialog::CalibrationSettings:
      return "CALIBRATION_SETTINGS";
    case Dialog::SequenceWindow:
      return "SEQUENCE_WINDOW";
    case Dialog::AuditReason:
      return "AUDIT_REASON";
    case Dialog::ResultsWindow:
      return "RESULTS_WINDOW";
    case Dialog::Sign:
      return "SIGN";
    case Dialog::About:
      return "ABOUT";
  }
  return {};
}

// A dialog together with the record it works on.
template <class Fields>
struct DialogKey {
  Dialog dialog;
};

namespace dialogs {
inline constexpr DialogKey<GraphSetupFields> kGraphSetup{Dialog::GraphSetup};
inline constexpr DialogKey<ValvesFields> kValves{Dialog::Valves};
inline constexpr DialogKey<MethodTextFields> kMethodInsert{Dialog::MethodInsert};
inline constexpr DialogKey<MethodTextFields> kMethodDelete{Dialog::MethodDelete};
inline constexpr DialogKey<ReportFields> kReport{Dialog::Report};
inline constexpr DialogKey<PageSetupFields> kPageSetup{Dialog::PageSetup};
inline constexpr DialogKey<PrintGraphFields> kPrintGraph{Dialog::PrintGraph};
inline constexpr DialogKey<PrintReportFields> kPrintReport{Dialog::PrintReport};
inline constexpr DialogKey<PrintTextFields> kPrintText{Dialog::PrintText};
inline constexpr DialogKey<PrintDocumentFields> kPrintDocument{Dialog::PrintDocument};
inline constexpr DialogKey<ModuleInfoFields> kModules{Dialog::Modules};
inline constexpr DialogKey<DeviceSettingsFields> kDeviceSettings{Dialog::DeviceSettings};
inline constexpr DialogKey<ParametersFields> kParameters{Dialog::Parameters};
inline constexpr DialogKey<ShiftFields> kShift{Dialog::Shift};
inline constexpr DialogKey<AxisFields> kTimeAxis{Dialog::TimeAxis};
inline constexpr DialogKey<AxisFields> kPotentialAxis{Dialog::PotentialAxis};
inline constexpr DialogKey<DampingFields> kDamping{Dialog::Damping};
inline constexpr DialogKey<PeriodFields> kPeriod{Dialog::Period};
inline constexpr DialogKey<DescriptionFields> kDescription{Dialog::Description};
inline constexpr DialogKey<CalibrationWindowFields> kCalibrationWindow{Dialog::CalibrationWindow};
inline constexpr DialogKey<CalibrationEntryFields> kCalibrationEntry{Dialog::CalibrationEntry};
inline constexpr DialogKey<CalibrationSettingsFields> kCalibrationSettings{Dialog::CalibrationSettings};
inline constexpr DialogKey<SequenceWindowFields> kSequenceWindow{Dialog::SequenceWindow};
inline constexpr DialogKey<AuditReasonFields> kAuditReason{Dialog::AuditReason};
inline constexpr DialogKey<ResultsWindowFields> kResultsWindow{Dialog::ResultsWindow};
// window/sign_dialog: a record signed from a window.
inline constexpr DialogKey<SignFields> kSign{Dialog::Sign};
// The About box shows no fields.
inline constexpr DialogKey<DialogFields> kAbout{Dialog::About};
}  // namespace dialogs

}  // namespace marvane
