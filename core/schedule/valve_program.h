#pragma once
// The valve program of a method as it is stored: 882 bytes inside the MethodRecord.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/le.h"

namespace marvane {

inline constexpr int kProgramValves = 8;

struct ValveProgram {
  std::array<Int16, kProgramValves> stopOpen;              // 1: valve open while stopped
  std::array<Int16, kProgramValves> pauseOpen;             // 1: valve open while paused
  std::array<TextField<101>, kProgramValves> switchTimes;  // comma-separated durations
  TextField<21> cycleTimeText;
  TextField<21> cycleCountText;

  friend bool operator==(const ValveProgram&, const ValveProgram&) = default;
};
static_assert(sizeof(ValveProgram) == 882);
static_assert(offsetof(ValveProgram, switchTimes) == 32);
static_assert(offsetof(ValveProgram, cycleTimeText) == 840);
static_assert(offsetof(ValveProgram, cycleCountText) == 861);

ValveProgram DefaultValveProgram();

}  // namespace marvane

namespace marvane {

// One switching event: from `time` (seconds from the cycle start) on, the valves whose
// bits are set in openMask (bit v-1 for valve v) are open.
struct ValveEvent {
  double time = 0;  // a Real48 value
  std::uint8_t openMask = 0;
  friend bool operator==(const ValveEvent&, const ValveEvent&) = default;
};

inline constexpr int kScheduleEntries = 101;
inline constexpr int kStopEntry = 0;
inline constexpr int kPauseEntry = 100;
inline constexpr int kLastEventEntry = 97;  // entries 1 .. 97 hold events, then the end marker

// Entry 0 the stop state, entries 1 .. the events of a cycle in ascending time ended by a
// zero entry, entry 100 the pause state.
struct ValveSchedule {
  std::array<ValveEvent, kScheduleEntries> entries{};
  friend bool operator==(const ValveSchedule&, const ValveSchedule&) = default;
};

// The number n of events, entries 1 .. n: entry n + 1 is the first entry from 2 on whose
// time is 0 (the end marker). Never looks at the pause entry.
int ScheduleEventCount(const ValveSchedule& schedule);

struct CompiledValves {
  ValveSchedule schedule;
  double cycleTime = 0;         // seconds, > 0
  std::int16_t cycleCount = 0;  // 0: no limit
};

// Parses one comma-separated list of durations into running sums (instants 1 .. count
// of the array; instant 0 is 0). Empty parts are skipped; each part is cut to its first
// 10 characters. On failure count is 0.
bool ParseSwitchTimes(std::string_view text, std::array<double, 51>& instants, int& count);

// Merges one open interval of one valve (1 .. 8) into the events. False when the
// schedule has no room for the events it needs.
bool MergeOpenInterval(ValveSchedule& schedule, double open, double close, int valve);

// Compiles a program; on failure out is untouched. A program that needs more events
// than the schedule holds is refused like any other invalid program.
bool CompileValveProgram(const ValveProgram& program, CompiledValves& out);

}  // namespace marvane
