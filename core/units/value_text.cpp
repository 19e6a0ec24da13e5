#include "units/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "units/civil_date.h"

namespace marvane {

namespace {

// Exponents of a number text must stay below this in magnitude.
constexpr int kExponentLimit = 4999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipLeadingSpaces(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Only the space character is removed; tabs and other blanks stay and make the text invalid.
std::string WithoutSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// The unit of a value text: the highest table index whose name occurs anywhere in the
// text, at its first occurrence. Searching from the last entry down lets "ms" win over
// "s" and "mV" over "V".
struct FoundUnit {
  std::size_t index;
  std::size_t position;
};

std::optional<FoundUnit> FindUnit(std::string_view text, std::span<const UnitEntry> units) {
  for (std::size_t i = units.size(); i-- > 0;) {
    const std::size_t pos = text.find(units[i].name);
    if (pos != std::string_view::npos) return FoundUnit{i, pos};
  }
  return std::nullopt;
}

// A text with a required unit: the number left after deleting the unit, and the unit.
struct NumberWithUnit {
  double number;
  std::size_t unit;
};

std::optional<NumberWithUnit> ParseWithUnit(std::string text, std::span<const UnitEntry> units) {
  const auto found = FindUnit(text, units);
  if (!found) return std::nullopt;
  text.erase(found->position, std::string_view(units[found->index].name).size());
  double number = 0;
  if (!ParseNumber(text, number)) return std::nullopt;
  return NumberWithUnit{number, found->index};
}

std::uint8_t DecimalsFor(double rawMin, double rawMax) {
  const double m = std::fmax(std::fabs(rawMin), std::fabs(rawMax));
  if (m < 1) return 4;
  if (m < 10) return 3;
  if (m < 100) return 2;
  if (m < 1000) return 1;
  return 0;
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::span<const UnitEntry> TimeUnits() {
  static const std::array<UnitEntry, 7> units = {{
      {"s", 1},
      {"min", 60},
      {"h", 3600},
      {"ms", RoundToReal48(1e-3)},
      {"us", RoundToReal48(1e-6)},
      {"ns", RoundToReal48(1e-9)},
      {"ps", RoundToReal48(1e-12)},
  }};
  return units;
}

std::span<const UnitEntry> PotentialUnits() {
  static const std::array<UnitEntry, 4> units = {{
      {"V", 1},
      {"mV", RoundToReal48(1e-3)},
      {"uV", RoundToReal48(1e-6)},
      {"kV", 1e3},
  }};
  return units;
}

bool ParseNumber(std::string_view text, double& value) {
  std::size_t i = SkipLeadingSpaces(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const std::size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view intDigits = text.substr(intStart, i - intStart);
  std::string_view fracDigits;
  bool point = false;
  if (i < text.size() && text[i] == '.') {
    point = true;
    const std::size_t fracStart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fracDigits = text.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && !point) return false;  // no mantissa at all

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t expStart = i;
    while (i < text.size() && IsDigit(text[i])) {
      // Saturate: any value at or beyond the limit is refused below.
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expStart || exponent >= kExponentLimit) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return false;  // anything after the number, a trailing space included

  // Convert a normalised copy ("digits.digitsEexp", unsigned) with from_chars, which is
  // correctly rounded and independent of the locale. A lone point and missing digits on
  // either side of the point read as 0.
  std::string normal;
  normal.reserve(intDigits.size() + fracDigits.size() + 10);
  normal += intDigits.empty() ? std::string_view("0") : intDigits;
  normal += '.';
  normal += fracDigits.empty() ? std::string_view("0") : fracDigits;
  normal += 'e';
  normal += std::to_string(exponent);

  double magnitude = 0;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range on one side or the other. The decimal order of the first
    // significant digit tells which: an underflow reads as 0 (it would be stored as 0),
    // an overflow is refused.
    const std::string digits = std::string(intDigits) + std::string(fracDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos) {
      const long long order = static_cast<long long>(intDigits.size()) - static_cast<long long>(first) + exponent;
      if (order > 0) return false;
    }
    magnitude = 0;
  } else if (ec != std::errc() || end != normal.data() + normal.size()) {
    return false;
  }

  const double result = magnitude == 0 ? 0.0 : (negative ? -magnitude : magnitude);
  if (!FitsReal48(result)) return false;
  value = result;
  return true;
}

bool ParseInteger(std::string_view text, std::int16_t& value) {
  std::size_t i = SkipLeadingSpaces(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  const std::size_t digitsStart = i;
  long magnitude = 0;
  constexpr long kCap = 1L << 20;  // well beyond the range; keeps the sum from overflowing
  for (; i < text.size(); ++i) {
    const int digit = base == 16 ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return false;
    if (magnitude < kCap) magnitude = magnitude * base + digit;
  }
  if (i == digitsStart) return false;
  const long result = negative ? -magnitude : magnitude;
  if (result < -32768 || result > 32767) return false;
  value = static_cast<std::int16_t>(result);
  return true;
}

bool ParseAxisRange(std::string_view minText, std::string_view maxText, std::span<const UnitEntry> units,
                    AxisRange& range) {
  constexpr std::size_t kTextLength = 20;  // the stored axis texts hold at most 20 characters
  const std::string minClean = WithoutSpaces(minText.substr(0, kTextLength));
  const std::string maxClean = WithoutSpaces(maxText.substr(0, kTextLength));

  // A min text that is a plain number is in the max text's unit.
  double rawMin = 0;
  std::optional<std::size_t> minUnit;
  if (!ParseNumber(minClean, rawMin)) {
    const auto parsed = ParseWithUnit(minClean, units);
    if (!parsed) return false;
    rawMin = parsed->number;
    minUnit = parsed->unit;
  }
  const auto max = ParseWithUnit(maxClean, units);
  if (!max) return false;
  const UnitEntry& display = units[max->unit];

  // Products beyond the largest Real48 cannot be stored and are refused like bad texts.
  const auto minStored = Real48::FromDouble(rawMin * units[minUnit.value_or(max->unit)].factor);
  const auto maxStored = Real48::FromDouble(max->number * display.factor);
  if (!minStored || !maxStored) return false;
  if (*minStored == *maxStored) return false;

  AxisRange result;
  result.minValue = minStored->ToDouble();
  result.maxValue = maxStored->ToDouble();
  result.magnitude = std::fmax(std::fabs(result.minValue), std::fabs(result.maxValue));
  result.decimals = DecimalsFor(rawMin, max->number);
  result.unitFactor = display.factor;
  result.unitName = display.name;
  range = std::move(result);
  return true;
}

bool ParseTimeRange(std::string_view minText, std::string_view maxText, AxisRange& range) {
  return ParseAxisRange(minText, maxText, TimeUnits(), range);
}

bool ParsePotentialRange(std::string_view minText, std::string_view maxText, AxisRange& range) {
  return ParseAxisRange(minText, maxText, PotentialUnits(), range);
}

bool ParsePotentialValue(std::string_view text, double& volts) {
  const std::span<const UnitEntry> units = PotentialUnits();
  const auto parsed = ParseWithUnit(WithoutSpaces(text), units);
  if (!parsed) return false;
  const double result = parsed->number * units[parsed->unit].factor;
  if (!FitsReal48(result)) return false;
  volts = result;
  return true;
}

// printf's %f converts the exact binary value of the double and rounds it to nearest with
// halves to even in glibc, so a value such as 0.125 (exactly representable) goes to
// "0.12", while 0.1 + 0.025 (just above 0.125 in binary) goes to "0.13". This is the
// rounding of the exact value, the same as a wide-precision conversion gives, with no
// second rounding through an intermediate decimal text.
//
// A value below zero keeps its minus sign also where its digits round to zero: -0.0004
// with three decimals is "-0.000", as printf writes it. Only a negative zero itself is
// written without a sign ("0.000"): it is zero, which has no sign anywhere in the system
// (a Real48 cannot hold a negative zero, and "-0" reads back as 0).
std::string ShortestNumberText(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string FixedText(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length < 0) return {};
  // The terminator goes into the string's own terminating slot.
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);

  // printf gives a negative zero its sign; only there is it dropped.
  if (!text.empty() && text[0] == '-' && !(value < 0)) text.erase(0, 1);

  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string TrimmedFixedText(double value, int minDecimals, int maxDecimals) {
  if (minDecimals < 0) minDecimals = 0;
  if (maxDecimals < minDecimals) maxDecimals = minDecimals;
  std::string text = FixedText(value, 0, maxDecimals);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text;
  // The digits kept after the point: at least minDecimals; no point without digits.
  const std::size_t keep = point + (minDecimals == 0 ? 0 : 1 + static_cast<std::size_t>(minDecimals));
  std::size_t end = text.size();
  while (end > keep && (text[end - 1] == '0' || (end - 1 == point))) --end;
  text.resize(end);
  return text;
}

std::string PeriodText(double seconds) { return TrimmedFixedText(seconds, 1, 3); }

std::string AxisValueText(const AxisRange& range, double value) {
  return FixedText(value / range.unitFactor, 0, range.decimals) + " " + range.unitName;
}

std::string TimeLeftText(double seconds, TimeLeftForm form) {
  // Up to whole seconds; a few nanoseconds over a whole second are rounding, not time.
  // Past a thousand hours (or not a number) the text would tell nothing more.
  constexpr double kLongest = 1000.0 * 3600.0;
  const double clamped = seconds > 0 ? std::fmin(seconds, kLongest) : 0.0;
  const auto whole = static_cast<long long>(std::ceil(clamped - 1e-9));
  char text[32];
  if (whole < 60 && form == TimeLeftForm::Seconds) {
    std::snprintf(text, sizeof text, "%lld s left", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld left", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", whole / 3600, whole / 60 % 60, whole % 60);
  }
  return text;
}

CalendarTime LocalNow() { return LocalTime(std::time(nullptr)); }

CalendarTime LocalTime(std::int64_t secondsSinceEpoch) {
  const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  CalendarTime result;
  if (localtime_r(&moment, &local) == nullptr) return result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

std::string CurrentDateText(const CalendarTime& now) {
  return std::to_string(now.year) + "." + TwoDigits(now.month) + "." + TwoDigits(now.day);
}

std::string CurrentTimeText(const CalendarTime& now) {
  return std::to_string(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

std::string DecimalCommaNote(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool comma = false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i)
    comma = comma || (text[i] == ',' && digit(text[i - 1]) && digit(text[i + 1]));
  if (!comma) return "";
  std::string pointed(text);
  for (std::size_t i = 1; i + 1 < pointed.size(); ++i)
    if (pointed[i] == ',' && digit(pointed[i - 1]) && digit(pointed[i + 1])) pointed[i] = '.';
  return " (\"" + std::string(text) + "\" has a decimal comma: numbers are written with a point, as " + pointed + ")";
}

namespace {

// The whole number of digits text holds, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The parts of text between separator, which must be exactly count.
std::optional<std::array<std::string_view, 3>> ThreeParts(std::string_view text, char separator) {
  std::array<std::string_view, 3> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = text.find(separator);
    if ((at == std::string_view::npos) != (i == 2)) return std::nullopt;
    parts[i] = text.substr(0, at);
    text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  }
  return parts;
}

}  // namespace

std::optional<CalendarTime> ParseDateTimeText(std::string_view date, std::string_view time) {
  const auto d = ThreeParts(TrimmedBlanks(date), '.');
  const auto t = ThreeParts(TrimmedBlanks(time), ':');
  if (!d || !t) return std::nullopt;
  const std::optional<int> year = Digits((*d)[0], 4, 4), month = Digits((*d)[1], 2, 2), day = Digits((*d)[2], 2, 2);
  const std::optional<int> hour = Digits((*t)[0], 1, 2), minute = Digits((*t)[1], 2, 2), second = Digits((*t)[2], 2, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!ValidCivilDate(*year, *month, *day)) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return CalendarTime{*year, *month, *day, *hour, *minute, *second};
}

std::int64_t CalendarSeconds(const CalendarTime& time) {
  return DaysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace marvane
