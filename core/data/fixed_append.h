#pragma once
// FixedText written without temporaries, for writers of many values (the text export
// writes two per point, the peak report three per peak).

#include <string>

namespace marvane {

// The room WriteFixedText needs at out for a width up to this; wider, width characters.
inline constexpr int kFixedTextRoom = 28;

// Writes exactly FixedText(value, width, decimals) at out and returns its end, for every
// value whose text it can settle with integer arithmetic: finite, below 2^52 once scaled
// by 10^decimals, with at most 9 decimals. For the others it writes nothing and returns
// nullptr, and the caller takes FixedText. out needs kFixedTextRoom characters of room,
// or width where that is more.
char* WriteFixedText(char* out, double value, int width, int decimals);

// Appends exactly FixedText(value, width, decimals): WriteFixedText's text where it has
// one, else FixedText's.
void AppendFixedText(std::string& out, double value, int width, int decimals);

}  // namespace marvane
