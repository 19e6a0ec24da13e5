#pragma once
// The logic of "CALIBRATION_SETTINGS", the dialog of a calibration's settings: every value
// a calibration file holds besides its entries (unit, model, the peak analysis and where
// heights are measured from, threshold, baseline, temperature, charge, drift correction
// and the limits of the checks, the slope and carry-over). It works on the settings as one
// record, a Calibration whose entries it leaves alone, so that any window that keeps a
// calibration's settings (the calibration window, a sequence's) runs the same dialog.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/calibration.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"

namespace marvane {

inline constexpr const char* kCalibrationSettingsCaption = "Calibration settings";

// The fields of "CALIBRATION_SETTINGS": the choices as they stand, the numbers as texts.
struct CalibrationSettingsFields : DialogFields {
  std::string unit;
  CalibrationModel model = CalibrationModel::Nernst;
  HeightRule heights = HeightRule::Baseline;
  bool calculatedHeight = false;  // the parabola's vertex; false: the maximum
  std::string threshold;          // mV; empty: the cut-off level decides
  std::string cutOff;             // % of the potential axis
  std::string width;              // s, of the report's area window
  std::string baseline;           // mV, where the extrapolated line meets the carrier (limit of detection)
  std::string temperature;        // degrees Celsius
  std::string charge;             // the ion's charge number, signed
  DriftCorrection drift = DriftCorrection::None;
  std::string recovery;  // +- % a check passes within
  std::string slopeLow;  // % of Nernst's slope
  std::string slopeHigh;
  std::string carryOver;  // % of the step
  // OK's check: what is wrong with the fields (the dialog shows it with the caption
  // kCalibrationSettingsCaption and stays open), empty when they can be taken.
  std::function<std::string(const CalibrationSettingsFields&)> check;
};

// text without the blanks and tabs around it.
std::string_view TrimmedField(std::string_view text);
// A finite decimal number as typed in a calibration's fields (blanks around it and a
// leading + allowed, a decimal point); nothing for any other text.
std::optional<double> TypedNumber(std::string_view text);

// The fields showing settings' values.
CalibrationSettingsFields SettingsFieldsOf(const Calibration& settings);

// Takes the fields into settings (every setting, its entries untouched): empty when taken,
// else the reason naming the field, with settings left as they were.
std::string TakeSettingsFields(const CalibrationSettingsFields& fields, Calibration& settings);

// Runs the dialog over settings; true when OK took values that differ from those it
// had (settings then holds them), false for Cancel or nothing changed.
bool EditCalibrationSettings(DialogService& dialogs, Calibration& settings);

}  // namespace marvane
