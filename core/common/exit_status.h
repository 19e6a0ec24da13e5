#pragma once
// The exit status the program and marvane-tool share.

namespace marvane {

// Wrong arguments on the command line, as GNU programs give it.
inline constexpr int kExitUsage = 2;

}  // namespace marvane
