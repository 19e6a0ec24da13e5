#pragma once
// The program's name and version as its records name the software that made them (the
// AnIML results, their signatures and audit entries).

namespace marvane {

inline constexpr const char* kSoftwareName = "Marvane";
// "1.0.0": the project's version, set by the build.
const char* ProgramVersion();

}  // namespace marvane
