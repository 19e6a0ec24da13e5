#pragma once
// Rules of the graph setup dialog: its fields and the sample graph it shows.

#include <cstdint>
#include <string_view>

#include "config/settings.h"
#include "draw/canvas.h"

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

// The sample graph of the dialog: a framed square of the background colour with three
// grid lines each way and a sine wave in the line colour, at fixed pixels
// (136, 38) .. (234, 128) offset by origin.
void DrawStylePreview(Canvas& canvas, const GraphStyle& style, Point origin = {});

}  // namespace marvane
