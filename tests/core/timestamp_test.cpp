// Moments as the records write them: local time with its offset from UTC, read back to
// the same moment, and a run's start read from its method's date and time texts.

#include "units/timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "time_zone.h"

namespace marvane {
namespace {

using test::kCentralEurope;

struct TextCase {
  const char* zone;
  std::int64_t moment;
  const char* text;
};

// Each moment in the zone's time with the offset in force then, both sides of a change to
// summer time, west and east of Greenwich, and an offset that is not whole hours.
TEST(Timestamp, LocalTimeWithTheOffsetInForce) {
  const TextCase cases[] = {
      {kCentralEurope, 1741079107, "2025-03-04T10:05:07+01:00"},
      {kCentralEurope, 1743296399, "2025-03-30T01:59:59+01:00"},  // the second before summer time
      {kCentralEurope, 1743296400, "2025-03-30T03:00:00+02:00"},
      {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1751328000, "2025-06-30T20:00:00-04:00"},
      {"IST-5:30", 1751328000, "2025-07-01T05:30:00+05:30"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    const test::TimeZone zone(c.zone);
    EXPECT_EQ(TimestampText(c.moment), c.text);
    EXPECT_EQ(ParseTimestamp(c.text), c.moment);
  }
}

TEST(Timestamp, ReadsUtcAndFractionsAndRefusesWhatNamesNoMoment) {
  EXPECT_EQ(ParseTimestamp("2025-07-01T00:00:00Z"), 1751328000);
  EXPECT_EQ(ParseTimestamp("2025-07-01T00:00:00.75Z"), 1751328000);
  EXPECT_EQ(ParseTimestamp("2024-02-29T12:00:00-01:30"), 1709213400);
  for (const char* text : {"", "2025-07-01T00:00:00", "2025-07-01 00:00:00Z", "2025-02-29T00:00:00Z",
                           "2025-13-01T00:00:00Z", "2025-07-01T24:00:00Z", "2025-07-01T00:00:00+1:00",
                           "2025-07-01T00:00:00Zx", "2025-07-01T00:00:00.Z", "25-07-01T00:00:00Z"}) {
    EXPECT_EQ(ParseTimestamp(text), std::nullopt) << text;
  }
}

// The texts Run stamps into the method, read in the zone's time of that date.
TEST(Timestamp, ARunsStartFromItsMethodsDateAndTime) {
  const test::TimeZone zone(kCentralEurope);
  EXPECT_EQ(StampedMoment("2025.03.04", "9:05:07"), 1741075507);
  EXPECT_EQ(StampedMoment("2025.07.01", "23:59:59"), 1751407199);  // summer time
  // Read as the calibration reads a run's start for its drift: blanks around are no part.
  EXPECT_EQ(StampedMoment("2025.03.04", " 9:05:07"), 1741075507);
  for (const auto& [date, time] :
       {std::pair{"", ""}, std::pair{"2025.03.04", ""}, std::pair{"2025-03-04", "9:05:07"},
        std::pair{"2025.02.30", "9:05:07"}, std::pair{"2025.03.04", "9:5:07"}, std::pair{"2025.03.04", "25:05:07"},
        std::pair{"2025.03.04", "9:05:07:01"}, std::pair{"0000.01.01", "9:05:07"}}) {
    EXPECT_EQ(StampedMoment(date, time), std::nullopt) << date << " " << time;
  }
}

}  // namespace
}  // namespace marvane
