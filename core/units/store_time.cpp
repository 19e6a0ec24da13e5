#include "units/store_time.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace marvane {

namespace {

// Days from 1970-01-01 to the civil date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

class SystemClock final : public StoreClock {
 public:
  StoreTime Now() const override { return LocalStoreTime(static_cast<std::int64_t>(std::time(nullptr))); }
};

}  // namespace

std::string StoreTimeText(const StoreTime& time) {
  const std::int64_t local = time.utc + std::int64_t{time.offsetMinutes} * 60;
  std::int64_t days = local / 86400;
  std::int64_t seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // The civil date of days since the epoch.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long y = static_cast<long long>(yoe + era * 400 + (m <= 2));
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", y, m, d,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

StoreTime LocalStoreTime(std::int64_t utc) {
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm local{};
  ::localtime_r(&t, &local);
  return StoreTime{utc, static_cast<int>(local.tm_gmtoff / 60)};
}

std::optional<StoreTime> ParseStoreTime(std::string_view text, bool endOfDay) {
  int y = 0, mo = 0, d = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || !ValidDate(y, mo, d))
    return std::nullopt;
  if (text.size() == 10) {
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = endOfDay ? 23 : 0;
    local.tm_min = endOfDay ? 59 : 0;
    local.tm_sec = endOfDay ? 59 : 0;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1) || local.tm_mday != d) return std::nullopt;
    return LocalStoreTime(static_cast<std::int64_t>(t));
  }
  int h = 0, mi = 0, s = 0;
  if (text[10] != 'T' || !Digits(text, 11, 2, h) || text.size() < 19 || text[13] != ':' || !Digits(text, 14, 2, mi) ||
      text[16] != ':' || !Digits(text, 17, 2, s) || h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  int offset = 0;
  std::string_view zone = text.substr(19);
  // Fractions of a second, which XML Schema's dateTime allows, are dropped.
  if (zone.starts_with('.')) {
    std::size_t digits = 1;
    while (digits < zone.size() && zone[digits] >= '0' && zone[digits] <= '9') ++digits;
    if (digits == 1) return std::nullopt;
    zone.remove_prefix(digits);
  }
  if (zone == "Z") {
    offset = 0;
  } else {
    int oh = 0, om = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, oh) || zone[3] != ':' ||
        !Digits(zone, 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
  }
  const std::int64_t local = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return StoreTime{local - std::int64_t{offset} * 60, offset};
}

const StoreClock& SystemStoreClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace marvane
