#pragma once
// What every command of marvane-tool shares: its exit statuses, how it answers wrong
// arguments, its output, and how it reads a data file.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/exit_status.h"
#include "config/method_axes.h"
#include "config/settings.h"
#include "data/data_file.h"

namespace marvane::tool {

inline constexpr int kExitFile = 1;  // a file is missing, damaged or cannot be written
using marvane::kExitUsage;
// marvane-tool sequence: every row measured and every result written, but some row of
// results.csv carries a quality flag.
inline constexpr int kExitFlagged = 3;
// marvane-tool sequence: a fault of the measuring system (the valve board, the meter)
// ended the sequence before its last row; --resume goes on once it is mended.
inline constexpr int kExitDevice = 4;

// "WHO: MESSAGE", then the usage text, on standard error; the exit status of wrong arguments.
inline int UsageError(const char* who, const std::string& message, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", who, message.c_str(), usage);
  return kExitUsage;
}

// Writes text to standard output; says so and answers false when it cannot.
inline bool WriteStdout(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "marvane-tool: cannot write to standard output\n");
    return false;
  }
  return true;
}

// The data file at path; says on standard error why it cannot be read.
std::optional<LoadedData> LoadDataFile(const std::string& path);
// The axes of a stored method; an axis whose texts do not parse keeps the default range,
// and standard error says so.
MethodAxes AxesOf(const MethodRecord& method);

// A method slot number 0 .. 9 of the command line: decimal digits only.
inline bool ParseSlot(std::string_view text, int& slot) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  if (value > kMaxMethodCount) return false;
  slot = value;
  return true;
}

}  // namespace marvane::tool
