#include "calibration_settings/calibration_settings_dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "common/latin1.h"
#include "units/value_text.h"
#include "workspace/dialogs.h"

namespace marvane {

namespace {

std::string_view Trimmed(std::string_view text) { return TrimmedField(text); }
std::optional<double> Number(std::string_view text) { return TypedNumber(text); }

// The reason for a field that does not hold what it must; a number written with a
// decimal comma is named as such.
std::string Refused(std::string_view text, const std::string& must) {
  std::string pointed(Trimmed(text));
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  const bool comma = pointed != Trimmed(text) && Number(pointed).has_value();
  return must + (comma ? " It is written with a decimal point, not a comma." : "");
}

std::string Text(double value) { return ShortestNumberText(value); }

}  // namespace

std::string_view TrimmedField(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<double> TypedNumber(std::string_view text) {
  text = TrimmedField(text);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

CalibrationSettingsFields SettingsFieldsOf(const Calibration& settings) {
  CalibrationSettingsFields f;
  const PeakHeightAnalysis& a = settings.analysis;
  f.unit = settings.concentrationUnit;
  f.model = settings.model;
  f.heights = a.heights;
  f.calculatedHeight = a.calculatedHeight;
  f.threshold = a.thresholdMv > 0 ? Text(a.thresholdMv) : std::string();
  f.cutOff = Text(a.cutOffLevel);
  f.width = Text(a.peakWidth);
  f.baseline = Text(settings.baselineHeight);
  f.temperature = Text(settings.temperature);
  f.charge = std::to_string(settings.charge);
  f.drift = settings.drift;
  f.recovery = Text(settings.checkLimitPercent);
  f.slopeLow = Text(settings.slopeLowPercent);
  f.slopeHigh = Text(settings.slopeHighPercent);
  f.carryOver = Text(settings.carryOverLimitPercent);
  return f;
}

std::string TakeSettingsFields(const CalibrationSettingsFields& f, Calibration& settings) {
  Calibration taken = settings;
  if (!IsValidUtf8(f.unit)) return "The unit must be text.";
  taken.concentrationUnit = f.unit;
  taken.model = f.model;
  taken.analysis.heights = f.heights;
  taken.analysis.calculatedHeight = f.calculatedHeight;
  taken.drift = f.drift;

  taken.analysis.thresholdMv = 0;
  if (!Trimmed(f.threshold).empty()) {
    const std::optional<double> mv = Number(f.threshold);
    if (!mv || !ThresholdValid(*mv)) {
      return Refused(f.threshold,
                     "The threshold must be a number of mV above 0 and below 10000, or empty for the cut-off level.");
    }
    taken.analysis.thresholdMv = *mv;
  }
  const std::optional<double> cutOff = Number(f.cutOff);
  const std::optional<double> cutOffHeld = cutOff ? AnalysisValue(*cutOff) : std::nullopt;
  if (!cutOffHeld) return Refused(f.cutOff, "The cut-off level must be a percentage above 0.");
  taken.analysis.cutOffLevel = *cutOffHeld;
  const std::optional<double> width = Number(f.width);
  const std::optional<double> widthHeld = width ? AnalysisValue(*width) : std::nullopt;
  if (!widthHeld) return Refused(f.width, "The width of a peak must be a number of seconds above 0.");
  taken.analysis.peakWidth = *widthHeld;
  const std::optional<double> baseline = Number(f.baseline);
  if (!baseline) return Refused(f.baseline, "The baseline must be a number of mV.");
  taken.baselineHeight = *baseline;
  const std::optional<double> temperature = Number(f.temperature);
  if (!temperature || !TemperatureValid(*temperature)) {
    return Refused(f.temperature, "The temperature must be a number of degrees Celsius from -50 to 150.");
  }
  taken.temperature = *temperature;
  const std::optional<double> charge = Number(f.charge);
  if (!charge || !ChargeValid(*charge)) {
    return Refused(f.charge, "The charge of the ion must be a whole number from -4 to 4 other than 0.");
  }
  taken.charge = static_cast<int>(*charge);
  const std::optional<double> recovery = Number(f.recovery);
  if (!recovery || !LimitPercentValid(*recovery)) {
    return Refused(f.recovery, "The checks' recovery limit must be a percentage above 0 and below 100.");
  }
  taken.checkLimitPercent = *recovery;
  const std::optional<double> low = Number(f.slopeLow);
  const std::optional<double> high = Number(f.slopeHigh);
  if (!low || !high || !SlopeLimitsValid(*low, *high)) {
    return Refused(!low ? f.slopeLow : f.slopeHigh,
                   "The slope's limits must be two percentages of Nernst's slope, the low one above 0 and below the "
                   "high one.");
  }
  taken.slopeLowPercent = *low;
  taken.slopeHighPercent = *high;
  const std::optional<double> carryOver = Number(f.carryOver);
  if (!carryOver || !LimitPercentValid(*carryOver)) {
    return Refused(f.carryOver, "The carry-over limit must be a percentage above 0 and below 100.");
  }
  taken.carryOverLimitPercent = *carryOver;
  settings = std::move(taken);
  return {};
}

bool EditCalibrationSettings(DialogService& dialogs, Calibration& settings) {
  CalibrationSettingsFields fields = SettingsFieldsOf(settings);
  fields.check = [&settings](const CalibrationSettingsFields& shown) {
    Calibration probe = CalibrationSettingsOf(settings);
    return TakeSettingsFields(shown, probe);
  };
  if (!dialogs.Run(dialogs::kCalibrationSettings, fields)) return false;
  Calibration changed = settings;
  if (!TakeSettingsFields(fields, changed).empty()) return false;
  if (CalibrationSettingsOf(changed) == CalibrationSettingsOf(settings)) return false;
  settings = std::move(changed);
  return true;
}

}  // namespace marvane
