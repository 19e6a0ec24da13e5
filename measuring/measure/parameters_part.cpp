#include "measure/parameters_part.h"

#include <cctype>

#include "workspace/commands.h"

namespace marvane {

namespace {

constexpr const char* kYes = "yes";

bool SameLetters(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// An option of the display settings from its text: only "yes" as it stands sets it, and
// "no" (or yes and no in other letter cases) clears it. Any other word, such as "ja", is
// refused and leaves the option as it was, as another value that cannot be read is.
void TakeOption(MenuPort& menu, MessageBoxService& boxes, int command, const char* label, std::uint8_t& option,
                const std::string& text) {
  if (!SameLetters(text, kYes) && !SameLetters(text, "no")) {
    boxes.MessageBox(
        std::string(label) + " takes yes or no, not \"" + text + "\"; it stays " + (option != 0 ? kYes : "no") + ".",
        kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  option = text == kYes ? 1 : 0;
  menu.CheckMenuItem(command, option == 1);
}

std::string OptionText(std::uint8_t option) { return option != 0 ? kYes : "no"; }

// The damping of the parameters dialog: any number from 0 to 100 (compared as stored),
// rounded to a whole percent.
std::optional<std::int16_t> TypedDamping(std::string_view text) {
  double value = 0;
  if (!ParseNumber(text, value)) return std::nullopt;
  value = RoundToReal48(value);
  if (value < 0 || value > 100) return std::nullopt;
  return static_cast<std::int16_t>(RoundHalfEven(value));
}

}  // namespace

bool TakeAxisTexts(Workspace& ws, Axis axis, std::string_view minText, std::string_view maxText) {
  AxisRange& range = axis == Axis::Time ? ws.timeAxis : ws.potentialAxis;
  if (!ParseAxis(axis, minText, maxText, range)) return false;
  MethodRecord& m = ws.method();
  // Texts that parse hold only the characters of numbers and unit names, which a field
  // can always store.
  (axis == Axis::Time ? m.timeMinText : m.potentialMinText).set(minText);
  (axis == Axis::Time ? m.timeMaxText : m.potentialMaxText).set(maxText);
  return true;
}

ParametersPart::ParametersPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, RunAdjustments& run)
    : ws_(ws), ports_(ports), ops_(ops), run_(run) {}

void ParametersPart::Register(CommandTable& table) {
  table.Add(CM_MEASUREMENT, [this](int) { EditParameters(); });
  table.Add(CM_POTENTIAL_SHIFT, [this](int) { EditShift(); });
}

ParametersFields ParametersPart::OpeningParameters() const {
  const MethodRecord& m = ws_.method();
  ParametersFields f;
  f.timeMin = m.timeMinText.str();
  f.timeMax = m.timeMaxText.str();
  f.potentialMin = m.potentialMinText.str();
  f.potentialMax = m.potentialMaxText.str();
  f.shift = AxisValueText(ws_.potentialAxis, m.potentialShift.ToDouble());
  f.damping = std::to_string(m.damping.get());
  f.period = FixedText(m.period.ToDouble(), 0, 2);
  f.stopIfMaxTime = OptionText(ws_.settings.display.stopIfMaxTime);
  f.usingValves = OptionText(ws_.settings.display.usingValves);
  return f;
}

ShiftFields ParametersPart::OpeningShift() const {
  const AxisRange& axis = ws_.potentialAxis;
  ShiftFields f;
  f.unit = "[" + axis.unitName + "]";
  f.value = FixedText(ws_.method().potentialShift.ToDouble() / axis.unitFactor, 0, axis.decimals);
  return f;
}

void ParametersPart::EditParameters() {
  ParametersFields fields = OpeningParameters();
  if (!ports_.dialogs.Run(dialogs::kParameters, fields)) return;
  ApplyParameters(fields);
}

void ParametersPart::ApplyParameters(const ParametersFields& f) {
  MethodRecord& m = ws_.method();
  MessageBoxService& boxes = ports_.boxes;

  if (!TakeAxisTexts(ws_, Axis::Time, f.timeMin, f.timeMax))
    ShowNotice(boxes, kNoticeInvalidTime, DecimalCommaNote(f.timeMin) + DecimalCommaNote(f.timeMax));
  // A potential range that does not parse is reported as the time range is, so that the
  // operator does not take the axis for changed.
  if (!TakeAxisTexts(ws_, Axis::Potential, f.potentialMin, f.potentialMax))
    boxes.MessageBox(kInvalidPotentialText + DecimalCommaNote(f.potentialMin) + DecimalCommaNote(f.potentialMax),
                     kProgramName, MB_OK | MB_ICONEXCLAMATION);
  FollowPotentialAxis(ws_, run_);

  double volts = 0;
  const auto shift = ParsePotentialValue(f.shift, volts) ? Real48::FromDouble(volts) : std::nullopt;
  if (shift)
    m.potentialShift = *shift;
  else
    ShowNotice(boxes, kNoticeInvalidShift, DecimalCommaNote(f.shift));

  if (const auto damping = TypedDamping(f.damping)) {
    m.damping.set(*damping);
    ws_.damping = SetDampingFactors(m);
  } else {
    ShowNotice(boxes, kNoticeInvalidDamping, DecimalCommaNote(f.damping));
  }

  if (const auto period = PeriodValue(f.period)) {
    m.period = *period;
    SettlePeriod(ws_, run_);
  } else {
    ShowNotice(boxes, kNoticeInvalidPeriod, DecimalCommaNote(f.period));
  }

  DisplaySettings& display = ws_.settings.display;
  TakeOption(ports_.menu, boxes, CM_STOP_IF_MAX_TIME, "Stop if max time", display.stopIfMaxTime, f.stopIfMaxTime);
  TakeOption(ports_.menu, boxes, CM_USING_VALVES, "Using solenoid valves", display.usingValves, f.usingValves);

  ws_.settings.StoreWorkingMethod();
  ops_.RepaintGraph();
}

void ParametersPart::EditShift() {
  ShiftFields fields = OpeningShift();
  if (!ports_.dialogs.Run(dialogs::kShift, fields)) return;
  double value = 0;
  // A shift too large to be stored in volts is refused like a text that is no number.
  const auto shift =
      ParseNumber(fields.value, value) ? Real48::FromDouble(value * ws_.potentialAxis.unitFactor) : std::nullopt;
  if (!shift) {
    ports_.boxes.MessageBox(InvalidBareShiftText(ws_.potentialAxis.unitName) + DecimalCommaNote(fields.value),
                            kProgramName, MB_OK | MB_ICONEXCLAMATION);
    ops_.RepaintGraph();
    return;
  }
  ws_.method().potentialShift = *shift;
  ws_.settings.StoreWorkingMethod();
  ops_.RepaintGraph();
}

}  // namespace marvane
