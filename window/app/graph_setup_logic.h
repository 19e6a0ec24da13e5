#pragma once
// The rules of the dialog "GRAPH_SETUP": its mark-style radio buttons by control id, and
// what OK takes from the partition edit.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace marvane {

// The mark-style radio buttons of the template.
inline constexpr int kNoMarkRadio = 103;
inline constexpr int kDotsRadio = 104;
inline constexpr int kDashLineRadio = 105;
inline constexpr int kSolidLineRadio = 106;

inline constexpr const char* kInvalidPartsText = "Invalid value of parts";
inline constexpr const char* kGraphSetupCaption = "Graph setup";

// The radio button of a mark style; 0 when the style has none.
int MarkStyleButton(std::int16_t markStyle);
// The mark style of a radio button 103 .. 106; -1 for any other id.
std::int16_t MarkStyleOfButton(int buttonId);

// The partition field as typed (at most 20 characters are read): a whole number, or 0
// when the text is not one (empty, letters, a trailing space).
std::int16_t PartitionValue(std::string_view text);
// OK's step: the partition as typed goes into style; when it is outside 2 .. 255 the
// answer is the refusal to show (kInvalidPartsText), and the dialog stays open with the
// text as typed. Empty when it is taken.
std::string TakePartition(GraphStyle& style, std::string_view typed);

}  // namespace marvane
