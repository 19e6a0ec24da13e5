// The checks the small dialogs make on OK, and the controls their records give the window.

#include <gtest/gtest.h>

#include <optional>

#include "measure/parameter_dialog_logic.h"

namespace marvane {
namespace {

// Feeds typed texts into the dialog records and compares what Check returns, with neither a window
// nor a workspace. Shown flattens a refusal into text, caption and style, so one string comparison
// covers all three, and "accepted" stands for an empty optional. The damping and period tests also
// call DampingValue and PeriodValue directly, so the parsed value and the verdict of Check have to
// agree on each text. The last tests cover the characters of the description and the control ids
// and lengths the records hand out.
std::string Shown(const std::optional<DialogRefusal>& r) {
  return r ? r->text + " | " + r->caption + " | " + std::to_string(r->style) : "accepted";
}

struct AxisCase {
  Axis axis;
  const char* min;
  const char* max;
  const char* expected;
};

// The maximum must carry a unit of its own axis in the right case, while the minimum may go
// without one: "-500" with "500 mV" passes, but "1 v" and "1 s" do not on the potential axis.
// Style 48 is MB_OK | MB_ICONEXCLAMATION, 0 + 0x30.
TEST(ParameterDialogs, AxisDialogsRefuseTextsThatGiveNoRange) {
  const AxisCase cases[] = {
      {Axis::Time, "0", "100", "Invalid value of time | Time axis | 48"},  // max without its unit
      {Axis::Time, "0", "2 min", "accepted"},
      {Axis::Time, "5", "5 s", "Invalid value of time | Time axis | 48"},  // equal ends
      {Axis::Time, "10 s", "0 s", "accepted"},                             // reversed ends
      {Axis::Time, "", "1 s", "Invalid value of time | Time axis | 48"},
      {Axis::Potential, "-500", "500 mV", "accepted"},
      {Axis::Potential, "-1", "1 v", "Invalid value of potential | Potential axis | 48"},
      {Axis::Potential, "0", "1 s", "Invalid value of potential | Potential axis | 48"},
  };
  for (const AxisCase& c : cases) {
    AxisFields f(c.axis);
    f.minText = c.min;
    f.maxText = c.max;
    EXPECT_EQ(Shown(f.Check()), c.expected) << c.min << " / " << c.max;
  }
}

// "$32" is read as hexadecimal, 3 * 16 + 2 = 50. A leading blank or sign is taken, but nothing may
// follow the digits. "50.5" is refused here, although the measurement parameters round the same
// text to 50.
TEST(ParameterDialogs, DampingTakesWholePercentsFromZeroToHundred) {
  const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
      {"0", 0},
      {"100", 100},
      {" 42", 42},
      {"$32", 50},
      {"+7", 7},
      {"-1", std::nullopt},
      {"101", std::nullopt},
      {"50%", std::nullopt},
      {"", std::nullopt},
      {"50.5", std::nullopt},
      {"-0", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(DampingValue(text), value) << '"' << text << '"';
    DampingFields f;
    f.text = text;
    // The condition asks whether the optional holds a value, not whether the number is nonzero, so
    // "0" and "-0" expect "accepted".
    EXPECT_EQ(Shown(f.Check()), value ? "accepted" : "Invalid value of damping | Damping | 48") << text;
  }
}

TEST(ParameterDialogs, PeriodTakesFiveHundredthsToHundredSeconds) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0.05", 0.05},          {"100", 100.0},        {"1", 1.0},         {"5e-2", 0.05},      {"0.049", std::nullopt},
      {"100.5", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt}, {"0", std::nullopt}, {"-1", std::nullopt},
      {"1 s", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    const std::optional<Real48> stored = PeriodValue(text);
    ASSERT_EQ(stored.has_value(), value.has_value()) << text;
    if (value) {
      EXPECT_EQ(*stored, *Real48::FromDouble(*value)) << text;
    }
    PeriodFields f;
    f.text = text;
    // A decimal comma is named as such; any other refusal is the plain message.
    const std::string refusal = std::string("Invalid value of period") + DecimalCommaNote(text);
    EXPECT_EQ(Shown(f.Check()), value ? "accepted" : refusal + " | Measurement period | 48") << text;
  }
}

TEST(ParameterDialogs, DescriptionRefusesCharactersTheLinesCannotHold) {
  DescriptionFields f;
  f.lines[3] = "Müller";  // Latin-1
  // Check does not refuse by length: 80 characters pass although the control is limited to 63.
  f.lines[9] = std::string(80, 'x');
  EXPECT_EQ(Shown(f.Check()), "accepted");
  // Ω is U+03A9, beyond the last Latin-1 character U+00FF, whereas ü is U+00FC and fits.
  f.lines[5] = "Ω electrode";
  const auto refused = f.Check();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->caption, "Measurement description");
  EXPECT_EQ(refused->style, MB_OK | MB_ICONEXCLAMATION);
}

// Ids and lengths of the controls, as the window binds them.
std::string Layout(TextDialogFields& f) {
  std::string out;
  for (const DialogText& t : f.Texts()) out += std::to_string(t.id) + ":" + std::to_string(t.maxLength) + " ";
  return out;
}

TEST(ParameterDialogs, RecordsNameTheirControls) {
  ParametersFields parameters;
  EXPECT_EQ(Layout(parameters), "101:20 102:20 103:20 104:20 105:20 106:20 107:20 108:20 109:20 ");
  // Texts hands out pointers into the record, so writing through entry 4 (id 105) must show up in
  // the shift member itself.
  parameters.Texts()[4].text->assign("5 mV");
  EXPECT_EQ(parameters.shift, "5 mV");
  ShiftFields shift;
  EXPECT_EQ(Layout(shift), "101:0 102:20 ");  // the unit is a static text
  AxisFields axis(Axis::Time);
  EXPECT_EQ(Layout(axis), "101:20 102:20 ");
  EXPECT_EQ(axis.Texts()[1].text, &axis.maxText);
  DampingFields damping;
  PeriodFields period;
  EXPECT_EQ(Layout(damping), "101:20 ");
  EXPECT_EQ(Layout(period), "101:20 ");
  DescriptionFields description;
  EXPECT_EQ(Layout(description), "101:63 102:63 103:63 104:63 105:63 106:63 107:63 108:63 109:63 110:63 ");
  EXPECT_EQ(description.Texts()[9].text, &description.lines[9]);
  // PARAMETERS and SHIFT close on every OK.
  EXPECT_FALSE(parameters.Check());
  EXPECT_FALSE(shift.Check());
}

}  // namespace
}  // namespace marvane
