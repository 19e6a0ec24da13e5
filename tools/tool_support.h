#pragma once
// What every command of marvane-tool shares: its exit statuses, and how it answers wrong
// arguments.

#include <cstdio>
#include <string>

namespace marvane::tool {

inline constexpr int kExitFile = 1;   // a file is missing, damaged or cannot be written
inline constexpr int kExitUsage = 2;  // wrong arguments

// "WHO: MESSAGE", then the usage text, on standard error; the exit status of wrong arguments.
inline int UsageError(const char* who, const std::string& message, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", who, message.c_str(), usage);
  return kExitUsage;
}

}  // namespace marvane::tool
