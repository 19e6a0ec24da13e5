#include "units/store_time.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "units/civil_date.h"

namespace marvane {

namespace {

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
  const CivilDate date = CivilFromDays(days);
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", static_cast<long long>(date.year),
                date.month, date.day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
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
      !Digits(text, 8, 2, d) || !ValidCivilDate(y, mo, d))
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
