#pragma once
// The records of the measurement dialogs and the checks their OK makes: the measurement
// parameters ("PARAMETERS"), the potential shift ("SHIFT"), the two axes ("TIME_AXIS",
// "POTENTIAL_AXIS"), the damping ("DAMPING"), the period ("PERIOD") and the description
// ("DESCRIPTION_0"). Every one of them is a form of texts: the window fills its controls
// from the record, types the edits back into it on OK and asks Check whether the dialog
// may close. A refused OK shows the refusal's message box, owned by the dialog, and the
// dialog stays open with the texts as typed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "units/value_text.h"
#include "workspace/dialog_fields.h"
#include "workspace/notices.h"

namespace marvane {

// The message box of a refused OK: exclamation icon, OK button.
struct DialogRefusal {
  std::string text;
  std::string caption;
  std::uint16_t style = MB_OK | MB_ICONEXCLAMATION;
  friend bool operator==(const DialogRefusal&, const DialogRefusal&) = default;
};

inline constexpr std::size_t kValueTextMax = 20;        // an edit of a value or an axis text
inline constexpr std::size_t kDescriptionLineMax = 63;  // an edit of a description line

// One text control of a dialog, by its id: an edit, whose text OK types back (at most
// maxLength characters), or a static text (maxLength 0), only shown.
struct DialogText {
  int id;
  std::string* text;
  std::size_t maxLength;
};

struct TextDialogFields : DialogFields {
  // The controls, in the order of their ids.
  virtual std::vector<DialogText> Texts() = 0;
  // Nothing when OK may close the dialog with the texts it holds; else why not.
  virtual std::optional<DialogRefusal> Check() const { return std::nullopt; }
};

// "PARAMETERS": nine edits, 101 .. 109. OK always closes; the values are taken afterwards,
// each on its own (ParametersPart).
struct ParametersFields : TextDialogFields {
  std::string timeMin, timeMax;            // 101, 102
  std::string potentialMin, potentialMax;  // 103, 104
  std::string shift;                       // 105, with its potential unit
  std::string damping;                     // 106, percent
  std::string period;                      // 107, seconds
  std::string stopIfMaxTime;               // 108, "yes" or anything else
  std::string usingValves;                 // 109, "yes" or anything else
  std::vector<DialogText> Texts() override;
};

// "SHIFT": the unit of the potential axis in a static text, the shift in that unit.
struct ShiftFields : TextDialogFields {
  std::string unit;   // 101 (static), "[V]"
  std::string value;  // 102, a bare number
  std::vector<DialogText> Texts() override;
};

enum class Axis { Time, Potential };

// Parses an axis's two texts with the unit table of the axis; range is written only on
// success.
bool ParseAxis(Axis axis, std::string_view minText, std::string_view maxText, AxisRange& range);

// "TIME_AXIS" and "POTENTIAL_AXIS": min text 101, max text 102. OK is refused while the
// two do not parse as a range of the axis.
struct AxisFields : TextDialogFields {
  explicit AxisFields(Axis a) : axis(a) {}
  Axis axis;
  std::string minText, maxText;
  std::vector<DialogText> Texts() override;
  std::optional<DialogRefusal> Check() const override;
};

// "DAMPING": a whole number of percent, 0 .. 100.
struct DampingFields : TextDialogFields {
  std::string text;  // 101
  std::vector<DialogText> Texts() override;
  std::optional<DialogRefusal> Check() const override;
};
// The damping a text of the dialog gives, or nothing when it is refused.
std::optional<std::int16_t> DampingValue(std::string_view text);

// "PERIOD": seconds, 0.05 .. 100.
struct PeriodFields : TextDialogFields {
  std::string text;  // 101
  std::vector<DialogText> Texts() override;
  std::optional<DialogRefusal> Check() const override;
};
// The period a text gives, as stored, or nothing when it does not parse or lies outside
// 0.05 .. 100 s. The parameters dialog takes its period by the same rule.
std::optional<Real48> PeriodValue(std::string_view text);

// "DESCRIPTION_0": the ten lines, 101 .. 110 (0 date, 1 time, 2 name, 3 operator, then
// the comment lines). The lines are stored as single-byte text; a line with a character
// that cannot be stored so is refused, rather than lost when the dialog has closed.
struct DescriptionFields : TextDialogFields {
  std::array<std::string, kDescriptionLines> lines;
  std::vector<DialogText> Texts() override;
  std::optional<DialogRefusal> Check() const override;
};

inline constexpr const char* kTimeAxisCaption = "Time axis";
inline constexpr const char* kPotentialAxisCaption = "Potential axis";
inline constexpr const char* kDampingCaption = "Damping";
inline constexpr const char* kPeriodCaption = "Measurement period";
inline constexpr const char* kDescriptionCaption = "Measurement description";
inline constexpr const char* kInvalidTimeText = "Invalid value of time";
inline constexpr const char* kInvalidPotentialText = "Invalid value of potential";
inline constexpr const char* kInvalidDampingText = "Invalid value of damping";
inline constexpr const char* kInvalidPeriodText = "Invalid value of period";
// The shift dialog's refusal: the shift is a bare number in the potential axis's unit.
std::string InvalidBareShiftText(const std::string& unitName);
inline constexpr const char* kDescriptionRefusedText =
    "The description can hold only letters of Western European languages, digits and signs.";

}  // namespace marvane
