#include "units/timestamp.h"

#include <cstdio>
#include <ctime>

#include "units/store_time.h"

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

}  // namespace

std::string TimestampText(std::int64_t secondsSinceEpoch) { return StoreTimeText(LocalStoreTime(secondsSinceEpoch)); }

std::optional<std::int64_t> ParseTimestamp(std::string_view text) {
  // A moment needs its zone: a date alone, which a store's filter takes, names none.
  if (text.size() <= 10) return std::nullopt;
  const std::optional<StoreTime> time = ParseStoreTime(text);
  if (!time) return std::nullopt;
  return time->utc;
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
