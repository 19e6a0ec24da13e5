#include "tool_support.h"

#include <cstdio>

namespace marvane::tool {

std::optional<LoadedData> LoadDataFile(const std::string& path) {
  ReadResult read = ReadDataFile(path);
  if (!read) {
    std::fprintf(stderr, "marvane-tool: %s\n", read.error.c_str());
    return std::nullopt;
  }
  return std::move(read.data);
}

MethodAxes AxesOf(const MethodRecord& method) {
  // Loading a file keeps the ranges in force for an axis whose stored texts do not
  // parse; here those are the ranges of the default texts.
  MethodAxes axes = DefaultAxes();
  const AxesParsed parsed = ParseMethodAxes(method, axes);
  if (!parsed.time) std::fprintf(stderr, "marvane-tool: the time axis texts do not parse; using 0 to 100 s\n");
  if (!parsed.potential) std::fprintf(stderr, "marvane-tool: the potential axis texts do not parse; using -1 to 1 V\n");
  return axes;
}

}  // namespace marvane::tool
