#include "measure/parameter_dialog_logic.h"

#include "common/latin1.h"
#include "config/settings.h"

namespace marvane {

namespace {

DialogText Edit(int id, std::string& text, std::size_t maxLength = kValueTextMax) { return {id, &text, maxLength}; }

}  // namespace

std::vector<DialogText> ParametersFields::Texts() {
  return {Edit(101, timeMin), Edit(102, timeMax), Edit(103, potentialMin),  Edit(104, potentialMax), Edit(105, shift),
          Edit(106, damping), Edit(107, period),  Edit(108, stopIfMaxTime), Edit(109, usingValves)};
}

std::vector<DialogText> ShiftFields::Texts() { return {{101, &unit, 0}, Edit(102, value)}; }

bool ParseAxis(Axis axis, std::string_view minText, std::string_view maxText, AxisRange& range) {
  return axis == Axis::Time ? ParseTimeRange(minText, maxText, range) : ParsePotentialRange(minText, maxText, range);
}

std::vector<DialogText> AxisFields::Texts() { return {Edit(101, minText), Edit(102, maxText)}; }

std::optional<DialogRefusal> AxisFields::Check() const {
  AxisRange parsed;
  if (ParseAxis(axis, minText, maxText, parsed)) return std::nullopt;
  const std::string note = DecimalCommaNote(minText) + DecimalCommaNote(maxText);
  if (axis == Axis::Time) return DialogRefusal{kInvalidTimeText + note, kTimeAxisCaption};
  return DialogRefusal{kInvalidPotentialText + note, kPotentialAxisCaption};
}

std::vector<DialogText> DampingFields::Texts() { return {Edit(101, text)}; }

std::optional<std::int16_t> DampingValue(std::string_view text) {
  std::int16_t value = 0;
  if (!ParseInteger(text, value) || value < kDampingMin || value > kDampingMax) return std::nullopt;
  return value;
}

std::optional<DialogRefusal> DampingFields::Check() const {
  if (DampingValue(text)) return std::nullopt;
  return DialogRefusal{kInvalidDampingText + DecimalCommaNote(text), kDampingCaption};
}

std::vector<DialogText> PeriodFields::Texts() { return {Edit(101, text)}; }

std::string InvalidBareShiftText(const std::string& unitName) {
  return "Invalid value of potential shift: a bare number in " + unitName + ", such as 5";
}

std::optional<Real48> PeriodValue(std::string_view text) {
  double value = 0;  // a text that does not parse counts as 0, below the range
  ParseNumber(text, value);
  // The bounds are compared as stored, so 0.05 typed is 0.05 accepted.
  const double stored = RoundToReal48(value);
  if (stored < RoundToReal48(kPeriodMin) || stored > kPeriodMax) return std::nullopt;
  return Real48::FromDouble(stored);
}

std::optional<DialogRefusal> PeriodFields::Check() const {
  if (PeriodValue(text)) return std::nullopt;
  return DialogRefusal{kInvalidPeriodText + DecimalCommaNote(text), kPeriodCaption};
}

std::vector<DialogText> DescriptionFields::Texts() {
  std::vector<DialogText> texts;
  for (std::size_t i = 0; i < lines.size(); ++i)
    texts.push_back(Edit(101 + static_cast<int>(i), lines[i], kDescriptionLineMax));
  return texts;
}

std::optional<DialogRefusal> DescriptionFields::Check() const {
  for (const std::string& line : lines)
    if (!Utf8ToLatin1(line)) return DialogRefusal{kDescriptionRefusedText, kDescriptionCaption};
  return std::nullopt;
}

}  // namespace marvane
