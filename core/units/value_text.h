#pragma once
// Value texts with units: axis ranges such as "0" / "100 s", potentials such as "10 mV",
// and numbers turned back into texts in an axis's display unit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/real48.h"

namespace marvane {

struct UnitEntry {
  const char* name;  // up to 4 characters, case-sensitive
  double factor;     // value in base units of 1 of this unit (nearest Real48)
};

// Ordered tables; the unit search runs from the last entry down to the first.
std::span<const UnitEntry> TimeUnits();       // s min h ms us ns ps
std::span<const UnitEntry> PotentialUnits();  // V mV uV kV

struct AxisRange {
  double minValue = 0;        // base units, a Real48 value
  double maxValue = 0;        // base units, a Real48 value
  double magnitude = 0;       // max(|minValue|, |maxValue|)
  std::uint8_t decimals = 0;  // 0 .. 4
  double unitFactor = 1;      // factor of the display unit (the unit of the max text)
  std::string unitName;       // at most 10 characters
};

// The number syntax shared by every value text. Refuses anything else, and results that
// do not fit a Real48. On failure value is left untouched.
bool ParseNumber(std::string_view text, double& value);
// What a refusal of a number adds when the text holds a decimal comma (a digit, a comma,
// a digit), which the parsers do not take: " (\"0,1\" has a decimal comma: numbers are
// written with a point, as 0.1)"; "" for any other text.
std::string DecimalCommaNote(std::string_view text);
// Whole numbers: leading spaces, optional sign, decimal digits or "$" and hex digits;
// -32768 .. 32767. On failure value is left untouched.
bool ParseInteger(std::string_view text, std::int16_t& value);

// On failure range is left exactly as it was.
bool ParseAxisRange(std::string_view minText, std::string_view maxText, std::span<const UnitEntry> units,
                    AxisRange& range);
bool ParseTimeRange(std::string_view minText, std::string_view maxText, AxisRange& range);
bool ParsePotentialRange(std::string_view minText, std::string_view maxText, AxisRange& range);
// One potential with a required unit, in volts. volts is written only on success.
bool ParsePotentialValue(std::string_view text, double& volts);

// The shortest text of a finite double that reads back to the same value ("0.1",
// "1e-05", "-3"): the number form of the calibration file and its reports.
std::string ShortestNumberText(double value);

// Fixed-point text with exactly `decimals` digits (rounded to nearest, halves to even),
// a leading "-" for negative values, left-padded with spaces to at least `width`.
std::string FixedText(double value, int width, int decimals);
// FixedText with as many decimals as the value needs, from minDecimals up to maxDecimals:
// rounded to maxDecimals, then trailing zeros dropped down to minDecimals.
std::string TrimmedFixedText(double value, int minDecimals, int maxDecimals);
// A period in seconds with the decimals it needs, one to three: 1.0, 0.25, 0.055.
std::string PeriodText(double seconds);
// FixedText(value / unitFactor, 0, decimals) + " " + unitName.
std::string AxisValueText(const AxisRange& range, double value);

// How a time left of less than a minute reads: in seconds ("41 s left", the run's status)
// or as a clock ("0:41 left", a sequence's).
enum class TimeLeftForm { Seconds, Clock };
// The one text of a time left, rounded up to whole seconds (it reads 0 only when nothing
// is left): under a minute as form says, then "12:05 left", from an hour on "1:02:03 left".
// A negative time is none left.
std::string TimeLeftText(double seconds, TimeLeftForm form);

struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CalendarTime LocalNow();
// The local calendar time of a moment given in seconds since 1970-01-01 UTC.
CalendarTime LocalTime(std::int64_t secondsSinceEpoch);
std::string CurrentDateText(const CalendarTime& now);  // "1996.03.07"
std::string CurrentTimeText(const CalendarTime& now);  // "9:05:07"
inline std::string CurrentDateText() { return CurrentDateText(LocalNow()); }
inline std::string CurrentTimeText() { return CurrentTimeText(LocalNow()); }
// The calendar time of a date and a time as CurrentDateText and CurrentTimeText write
// them ("1996.03.07", "9:05:07"), spaces around them allowed; nothing for any other text
// or a day or time that does not exist.
std::optional<CalendarTime> ParseDateTimeText(std::string_view date, std::string_view time);
// The seconds from 1970-01-01 0:00:00 to the calendar time, counted as if both were in one
// zone: what differences of written local times need.
std::int64_t CalendarSeconds(const CalendarTime& time);

}  // namespace marvane
