#pragma once
// Running marvane-tool as a process from a test. Test programs named *_tool_test get
// MARVANE_TOOL_PATH from the build; without it the tool was not built.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

// What a program run as a process wrote, and how it ended (-1: it did not exit).
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs program with args through the shell (no single quote in any of them), its
// standard output and error going to files in folder.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder) {
  const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
  const auto out = folder / "stdout";
  const auto err = folder / "stderr";
  std::string command = quoted(program);
  for (const std::string& a : args) command.append(" ").append(quoted(a));
  command.append(" >").append(quoted(out.string())).append(" 2>").append(quoted(err.string()));
  const int status = std::system(command.c_str());
  ToolRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

// The arguments of marvane-tool sequence for seq.csv and merkon.ini of folder, measured
// into out, and extra after them.
inline std::vector<std::string> SequenceArgs(const std::filesystem::path& folder, const std::filesystem::path& out,
                                             const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"sequence",   (folder / "seq.csv").string(),   "--out", out.string(),
                                "--settings", (folder / "merkon.ini").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Starts program with args in folder, standard input from input and standard output and
// error into the file err; returns its pid, for WaitTool (or a signal).
inline pid_t SpawnTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const std::filesystem::path& err,
                       const std::filesystem::path& input = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int to = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(to, 1);
    ::dup2(to, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// How the process ended: its exit status, or minus the signal that ended it.
inline int WaitTool(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Waits up to two minutes until file exists or the process ended; false when it ended
// first.
inline bool WaitForFile(const std::filesystem::path& file, pid_t pid) {
  for (int i = 0; i < 1200; ++i) {
    if (std::filesystem::exists(file)) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct ToolCase {
  std::vector<std::string> args;
  int exitCode;
};

// Runs program with the arguments of each case: it must end with the case's exit code,
// having written its output (code 0) or only a message (any other code).
inline void ExpectExitCodes(const std::string& program, const std::vector<ToolCase>& cases,
                            const std::filesystem::path& folder) {
  for (const ToolCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ToolRun r = RunTool(program, c.args, folder);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
      EXPECT_FALSE(r.out.empty());
    } else {
      EXPECT_FALSE(r.err.empty());
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace marvane::test
