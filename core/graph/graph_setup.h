#pragma once
// Rules of the graph setup dialog that are not drawing.

#include <cstdint>
#include <string_view>

#include "config/settings.h"

namespace marvane {

inline constexpr int kMinAxisParts = 2;
inline constexpr int kMaxAxisParts = 255;
inline constexpr const char* kInvalidPartsText = "Invalid value of parts";
inline constexpr const char* kGraphSetupCaption = "Graph setup";

// The partition field as typed (at most 20 characters are read): a whole number, or 0
// when the text is not one (empty, letters, a trailing space).
std::int16_t PartitionValue(std::string_view text);
inline bool IsValidPartition(std::int16_t parts) { return parts >= kMinAxisParts && parts <= kMaxAxisParts; }

// The radio button (103 .. 106) of a mark style; 0 when the style has none.
int MarkStyleButton(std::int16_t markStyle);
// The mark style of a radio button 103 .. 106; -1 for any other id.
std::int16_t MarkStyleOfButton(int buttonId);

}  // namespace marvane
