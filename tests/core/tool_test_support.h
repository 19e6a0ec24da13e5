#pragma once
// Running marvane-tool as a process from a test. Test programs named *_tool_test get
// MARVANE_TOOL_PATH from the build; without it the tool was not built.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef MARVANE_TOOL_PATH
#define MARVANE_TOOL_PATH ""
#endif

namespace marvane::test {

inline bool ToolBuilt() { return !std::string(MARVANE_TOOL_PATH).empty(); }

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the tool with args (no single quotes inside); what it writes is collected in two
// files in folder.
inline ToolRun RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
  const auto out = folder / "stdout";
  const auto err = folder / "stderr";
  std::string command = quoted(MARVANE_TOOL_PATH);
  for (const std::string& a : args) command.append(" ").append(quoted(a));
  command.append(" >").append(quoted(out.string())).append(" 2>").append(quoted(err.string()));
  const int status = std::system(command.c_str());
  ToolRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

}  // namespace marvane::test
