// Dates as day counts and back: known days across leap rules and eras, every day of three
// centuries there and back, and the dates that do not exist.

#include "units/civil_date.h"

#include <gtest/gtest.h>

namespace marvane {
namespace {

TEST(CivilDate, KnownDaysAndEveryDayThereAndBack) {
  struct Known {
    std::int64_t year;
    int month, day;
    std::int64_t days;
  };
  for (const Known& k : {Known{1970, 1, 1, 0}, Known{1969, 12, 31, -1}, Known{2000, 2, 29, 11016},
                         Known{2027, 1, 3, 20821}, Known{2100, 3, 1, 47541}, Known{1, 1, 1, -719162}}) {
    EXPECT_EQ(DaysFromCivil(k.year, k.month, k.day), k.days) << k.year << '-' << k.month << '-' << k.day;
    const CivilDate back = CivilFromDays(k.days);
    EXPECT_EQ(back.year, k.year);
    EXPECT_EQ(back.month, k.month);
    EXPECT_EQ(back.day, k.day);
  }
  std::int64_t days = DaysFromCivil(1899, 1, 1);
  for (std::int64_t year = 1899; year <= 2101; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= DaysInMonth(year, month); ++day, ++days) {
        ASSERT_EQ(DaysFromCivil(year, month, day), days) << year << '-' << month << '-' << day;
        const CivilDate back = CivilFromDays(days);
        ASSERT_TRUE(back.year == year && back.month == month && back.day == day) << days;
      }
}

TEST(CivilDate, DatesThatDoNotExist) {
  EXPECT_TRUE(ValidCivilDate(2000, 2, 29));
  EXPECT_TRUE(ValidCivilDate(2024, 2, 29));
  EXPECT_TRUE(ValidCivilDate(2027, 12, 31));
  EXPECT_FALSE(ValidCivilDate(1900, 2, 29));
  EXPECT_FALSE(ValidCivilDate(2027, 2, 29));
  EXPECT_FALSE(ValidCivilDate(2027, 4, 31));
  EXPECT_FALSE(ValidCivilDate(2027, 13, 1));
  EXPECT_FALSE(ValidCivilDate(2027, 0, 1));
  EXPECT_FALSE(ValidCivilDate(2027, 1, 0));
  EXPECT_FALSE(ValidCivilDate(0, 1, 1));
}

}  // namespace
}  // namespace marvane
