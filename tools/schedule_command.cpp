/*
 * Prints the valve schedule of one method slot as tab-separated lines. The arguments are checked
 * first, then the settings file is read, and only then can the slot be checked against the methods
 * the file holds. The slot's valve program is compiled, and the lines are gathered in one string
 * that is written at the end, so a failure before that leaves standard output empty.
 */
#include "schedule_command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "schedule/valve_program.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kScheduleUsage =
    "Usage: marvane-tool schedule SETTINGSFILE [--method K]\n"
    "schedule  the compiled valve schedule of method slot K (0 to 9; default the current\n"
    "          method) of a settings file: the cycle time, the number of cycles, then\n"
    "          the stop entry 0, the events of a cycle and the pause entry 100, each\n"
    "          as index, time in seconds and open mask in hex, separated by tabs.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool schedule", message, kScheduleUsage);
}

// The mask has at least two hex digits: index 3, time 12.5 and mask 5 give 3, 12.5 and 05. The
// longest index, time and mask together stay well under the 64 bytes of line.
void AppendEntry(std::string& out, int index, const marvane::ValveEvent& e) {
  char line[64];
  std::snprintf(line, sizeof line, "%d\t%.10g\t%02x\n", index, e.time, static_cast<unsigned>(e.openMask));
  out += line;
}

}  // namespace

int RunScheduleCommand(int argc, char** argv) {
  std::string file;
  // -1 stands for no --method; ParseSlot accepts no negative number, so it also tells whether the
  // option was already given.
  int slot = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--method") {
      if (slot >= 0) return UsageError("--method given twice");
      if (i + 1 >= argc || !marvane::tool::ParseSlot(argv[i + 1], slot))
        return UsageError("--method takes a slot number 0 to 9");
      ++i;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("schedule takes one SETTINGSFILE");
    }
  }
  if (file.empty()) return UsageError("schedule takes one SETTINGSFILE");

  marvane::SettingsFile image;
  if (marvane::FileResult read = marvane::ReadSettingsFile(file, image); !read) {
    std::fprintf(stderr, "marvane-tool: %s\n", read.error.c_str());
    return kExitFile;
  }
  const marvane::MethodTable& table = image.table;
  // The current method is the slot the program would use, whatever the count says.
  if (slot < 0) {
    slot = table.currentMethod;
  } else if (slot > table.methodCount) {
    // methodCount is the highest slot in use, not the number of slots: with 3, slots 0 to 3 are
    // accepted and 4 is refused.
    return UsageError("the settings file holds methods in slots 0 to " + std::to_string(table.methodCount) +
                      ", not in slot " + std::to_string(slot));
  }

  marvane::CompiledValves compiled;
  if (!marvane::CompileValveProgram(table.records[static_cast<std::size_t>(slot)].valveProgram, compiled)) {
    std::fprintf(stderr, "marvane-tool: the valve program of method slot %d (\"%s\") does not compile\n", slot,
                 table.methodNames[static_cast<std::size_t>(slot)].str().c_str());
    return kExitFile;
  }

  std::string out;
  char line[64];
  std::snprintf(line, sizeof line, "cycle time\t%.10g\ncycles\t%d\n", compiled.cycleTime, int{compiled.cycleCount});
  out += line;
  const auto& entries = compiled.schedule.entries;
  AppendEntry(out, marvane::kStopEntry, entries[marvane::kStopEntry]);
  const int events = marvane::ScheduleEventCount(compiled.schedule);
  // Entry 0 is already written as the stop entry, so events count from 1; without events only the
  // stop and pause entries appear.
  for (int k = 1; k <= events; ++k) AppendEntry(out, k, entries[static_cast<std::size_t>(k)]);
  AppendEntry(out, marvane::kPauseEntry, entries[marvane::kPauseEntry]);

  return marvane::tool::WriteStdout(out) ? 0 : kExitFile;
}
