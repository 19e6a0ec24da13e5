#pragma once
// The proleptic Gregorian calendar in whole days: the one place dates become day counts
// and back, for the store's times, the records' timestamps and the method's date lines.

#include <cstdint>

namespace marvane {

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

bool LeapYear(std::int64_t year);
// The days of the month (1 to 12) in year.
int DaysInMonth(std::int64_t year, int month);
// True for a date of year 1 or later that exists (no 30 February).
bool ValidCivilDate(std::int64_t year, int month, int day);
// Days from 1970-01-01 to the date (negative before it), counted in eras of 400 years
// that begin on March 1st.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
// The date days after 1970-01-01.
CivilDate CivilFromDays(std::int64_t days);

}  // namespace marvane
