#pragma once
// FixedText appended to a string without temporaries, for writers of many values (the
// text export writes two per point).

#include <string>

namespace marvane {

// Appends exactly FixedText(value, width, decimals). Ordinary magnitudes are formatted
// here with integer arithmetic; values whose rounding cannot be settled that way (near a
// half, very large, not finite) go through FixedText itself.
void AppendFixedText(std::string& out, double value, int width, int decimals);

}  // namespace marvane
