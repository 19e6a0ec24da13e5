#include "units/timestamp.h"

#include <cstdio>
#include <ctime>

namespace marvane {

namespace {

// Reads exactly count digits at text[at]; advances at.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool Char(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
std::int64_t DaysFromEpoch(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::string TimestampText(std::int64_t secondsSinceEpoch) {
  const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return "";
  const long offset = local.tm_gmtoff;
  const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

std::optional<std::int64_t> ParseTimestamp(std::string_view text) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, at, 4, year) || !Char(text, at, '-') || !Digits(text, at, 2, month) || !Char(text, at, '-') ||
      !Digits(text, at, 2, day) || !Char(text, at, 'T') || !Digits(text, at, 2, hour) || !Char(text, at, ':') ||
      !Digits(text, at, 2, minute) || !Char(text, at, ':') || !Digits(text, at, 2, second))
    return std::nullopt;
  if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  if (Char(text, at, '.')) {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == from) return std::nullopt;
  }
  int offsetMinutes = 0;
  if (!Char(text, at, 'Z')) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const int sign = text[at++] == '-' ? -1 : 1;
    int h = 0, m = 0;
    if (!Digits(text, at, 2, h) || !Char(text, at, ':') || !Digits(text, at, 2, m) || h > 14 || m > 59)
      return std::nullopt;
    offsetMinutes = sign * (h * 60 + m);
  }
  if (at != text.size()) return std::nullopt;
  return DaysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
         static_cast<std::int64_t>(offsetMinutes) * 60;
}

std::optional<std::int64_t> StampedMoment(std::string_view dateText, std::string_view timeText) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(dateText, at, 4, year) || !Char(dateText, at, '.') || !Digits(dateText, at, 2, month) ||
      !Char(dateText, at, '.') || !Digits(dateText, at, 2, day) || at != dateText.size())
    return std::nullopt;
  at = 0;
  // The hour without a leading zero: one digit or two.
  const bool shortHour = timeText.size() == 7;
  if (!Digits(timeText, at, shortHour ? 1 : 2, hour) || !Char(timeText, at, ':') || !Digits(timeText, at, 2, minute) ||
      !Char(timeText, at, ':') || !Digits(timeText, at, 2, second) || at != timeText.size())
    return std::nullopt;
  if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // the zone's rule for that date decides
  const std::time_t moment = std::mktime(&local);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(moment);
}

}  // namespace marvane
