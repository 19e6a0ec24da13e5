#pragma once
// Times in the results store: the instant in UTC and the local offset in force then, so
// that a result reads in the lab's own time and sorts across labs and summer time.
// Written as ISO 8601 with the offset ("2027-01-03T17:27:41+01:00").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marvane {

struct StoreTime {
  std::int64_t utc = 0;   // seconds since 1970-01-01T00:00:00Z
  int offsetMinutes = 0;  // local time minus UTC
  friend bool operator==(const StoreTime&, const StoreTime&) = default;
};

// "2027-01-03T17:27:41+01:00" ("Z" for offset 0 is not used: "+00:00").
std::string StoreTimeText(const StoreTime& time);

// The instant seconds after the epoch with this machine's local offset at that instant.
StoreTime LocalStoreTime(std::int64_t utc);

// Reads StoreTimeText's form, also with "Z" for "+00:00" and with fractions of a second
// (dropped); a date alone ("2027-01-03") is that day's start in this machine's local
// time, and with endOfDay its last second. Nothing for any other text, a date that does
// not exist included.
std::optional<StoreTime> ParseStoreTime(std::string_view text, bool endOfDay = false);

// Where the store takes the time from: the system's clock in the program, a set one in
// tests, so that a week of sequences can be written in a second.
class StoreClock {
 public:
  virtual ~StoreClock() = default;
  virtual StoreTime Now() const = 0;
};

// The system's wall clock with the local offset.
const StoreClock& SystemStoreClock();

}  // namespace marvane
