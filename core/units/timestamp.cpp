#include "units/timestamp.h"

#include <cstdio>
#include <ctime>

#include "units/store_time.h"
#include "units/value_text.h"

namespace marvane {

std::string TimestampText(std::int64_t secondsSinceEpoch) { return StoreTimeText(LocalStoreTime(secondsSinceEpoch)); }

std::optional<std::int64_t> ParseTimestamp(std::string_view text) {
  // A moment needs its zone: a date alone, which a store's filter takes, names none.
  if (text.size() <= 10) return std::nullopt;
  const std::optional<StoreTime> time = ParseStoreTime(text);
  if (!time) return std::nullopt;
  return time->utc;
}

std::optional<std::int64_t> StampedMoment(std::string_view dateText, std::string_view timeText) {
  const std::optional<CalendarTime> stamped = ParseDateTimeText(dateText, timeText);
  if (!stamped) return std::nullopt;
  std::tm local{};
  local.tm_year = stamped->year - 1900;
  local.tm_mon = stamped->month - 1;
  local.tm_mday = stamped->day;
  local.tm_hour = stamped->hour;
  local.tm_min = stamped->minute;
  local.tm_sec = stamped->second;
  local.tm_isdst = -1;  // the zone's rule for that date decides
  const std::time_t moment = std::mktime(&local);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(moment);
}

}  // namespace marvane
