#pragma once
// Moments as the program's records write them: XML Schema's dateTime in local time with
// its offset from UTC, so that a reader knows both the lab's clock and the moment
// ("2025-03-04T10:11:12+01:00").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marvane {

// The moment (seconds since 1970-01-01 UTC) in the local time zone, with the offset in
// force at that moment.
std::string TimestampText(std::int64_t secondsSinceEpoch);
// The moment of such a text: "YYYY-MM-DDThh:mm:ss", optional fractions of a second
// (dropped), then "Z" or an offset "+hh:mm" / "-hh:mm". Nothing for any other text, a
// text without a zone included: it does not name one moment.
std::optional<std::int64_t> ParseTimestamp(std::string_view text);
// The moment a run was stamped with at its start, the date text "1996.03.07" and the time
// text "9:05:07" of its method (CurrentDateText, CurrentTimeText) in the local time zone;
// nothing when they are not such texts.
std::optional<std::int64_t> StampedMoment(std::string_view dateText, std::string_view timeText);

}  // namespace marvane
