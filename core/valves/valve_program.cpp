/*
 * Turns the stored texts and flags of a valve program into one time-ordered schedule shared by all
 * eight valves. CompileValveProgram parses the cycle time and count, has ParseSwitchTimes add each
 * valve's durations up to instants, and pairs these into open intervals that MergeOpenInterval
 * lays over the schedule. An event entry holds a time and the mask of valves open from then on,
 * valve v being bit v - 1. The caller's result is written only when every step succeeded.
 */
#include "valves/valve_program.h"

namespace marvane {

ValveProgram DefaultValveProgram() {
  ValveProgram p{};
  p.stopOpen[0].set(1);
  p.pauseOpen[0].set(1);
  p.switchTimes[0].set("0,5,5,10");
  p.switchTimes[1].set("5,5,10");
  p.cycleTimeText.set("20");
  p.cycleCountText.set("3");
  return p;
}

}  // namespace marvane

#include "common/real48.h"
#include "units/value_text.h"

namespace marvane {

int ScheduleEventCount(const ValveSchedule& s) {
  // Entry 1 may lie at time 0, so the end marker, a time of 0, is looked for from entry 2 on; an
  // empty schedule therefore counts one event.
  int end = 2;
  while (end < kPauseEntry - 1 && s.entries[static_cast<std::size_t>(end)].time != 0) ++end;
  return end - 1;
}

bool ParseSwitchTimes(std::string_view text, std::array<double, 51>& instants, int& count) {
  instants.fill(0);
  count = 0;
  bool ok = true;
  text = text.substr(0, 100);
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    const bool last = comma == std::string_view::npos;
    if (!last) text.remove_prefix(comma + 1);
    part = part.substr(0, 10);
    if (!part.empty()) {
      double value = 0;
      if (!ParseNumber(part, value) || value < 0) {
        ok = false;
        value = 0;
      }
      // Durations add up: "0,5,5,10" gives the instants 0, 5, 10 and 20 in slots 1 to 4. Past 50 a
      // part is still checked but not stored.
      if (count < 50) {
        ++count;
        instants[static_cast<std::size_t>(count)] =
            RoundToReal48(instants[static_cast<std::size_t>(count - 1)] + RoundToReal48(value));
      }
    }
    if (last) break;
  }
  if (!ok) count = 0;
  return ok;
}

namespace {

// Index of the end marker. A compiled schedule never fills entries past 97, so it is at
// most 98.
int EndIndex(const ValveSchedule& s) { return ScheduleEventCount(s) + 1; }

// Finds or inserts the event at time t, searching from index `from`; -1 when full.
int EventAt(ValveSchedule& s, int from, double t) {
  int end = EndIndex(s);
  int j = from;
  while (j < end && s.entries[static_cast<std::size_t>(j)].time < t) ++j;
  if (j < end && s.entries[static_cast<std::size_t>(j)].time == t) return j;
  if (end > kLastEventEntry) return -1;  // entries 1 .. 97 are full; the end marker needs 98
  for (int i = end; i > j; --i) s.entries[static_cast<std::size_t>(i)] = s.entries[static_cast<std::size_t>(i - 1)];
  // An event put between others takes over the mask in force before t, so the other valves keep
  // their state; after the last event all are closed.
  s.entries[static_cast<std::size_t>(j)] = {
      t, j < end ? s.entries[static_cast<std::size_t>(j - 1)].openMask : std::uint8_t{0}};
  return j;
}

}  // namespace

bool MergeOpenInterval(ValveSchedule& s, double open, double close, int valve) {
  if (!(open < close)) return true;
  const int j = EventAt(s, 1, open);
  if (j < 0) return false;
  const int k = EventAt(s, j + 1, close);
  if (k < 0) return false;
  // Entry k keeps its mask, as the interval ends there.
  for (int i = j; i < k; ++i)
    s.entries[static_cast<std::size_t>(i)].openMask |= static_cast<std::uint8_t>(1u << (valve - 1));
  return true;
}

bool CompileValveProgram(const ValveProgram& program, CompiledValves& out) {
  bool ok = true;
  double cycleTime = 0;
  if (!ParseNumber(program.cycleTimeText.str(), cycleTime)) cycleTime = 0;
  cycleTime = RoundToReal48(cycleTime);
  if (!(cycleTime > 0)) ok = false;
  std::int16_t cycleCount = 0;
  if (!ParseInteger(program.cycleCountText.str(), cycleCount) || cycleCount < 0) ok = false;

  ValveSchedule s;
  for (int v = 1; v <= kProgramValves; ++v) {
    const auto bit = static_cast<std::uint8_t>(1u << (v - 1));
    if (program.stopOpen[static_cast<std::size_t>(v - 1)].get() == 1) s.entries[kStopEntry].openMask |= bit;
    if (program.pauseOpen[static_cast<std::size_t>(v - 1)].get() == 1) s.entries[kPauseEntry].openMask |= bit;
  }
  for (int v = 1; v <= kProgramValves; ++v) {
    std::array<double, 51> t{};
    int c = 0;
    if (!ParseSwitchTimes(program.switchTimes[static_cast<std::size_t>(v - 1)].str(), t, c)) ok = false;
    if (c < 1) continue;
    std::array<double, 53> at{};  // instants 1 .. c, then the cycle time, then 0
    for (int i = 1; i <= c; ++i) at[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i)];
    at[static_cast<std::size_t>(c + 1)] = cycleTime;
    // With instants 0, 5, 10, 20 and a cycle time of 20, the pairs are 0-5, 10-20 and 20-0, the
    // last skipped as empty. An odd c leaves the valve open from its last instant to the cycle
    // time.
    for (int m = 0; m <= c / 2; ++m)
      if (!MergeOpenInterval(s, at[static_cast<std::size_t>(2 * m + 1)], at[static_cast<std::size_t>(2 * m + 2)], v))
        ok = false;
  }
  if (!ok) return false;
  out.schedule = s;
  out.cycleTime = cycleTime;
  out.cycleCount = cycleCount;
  return true;
}

}  // namespace marvane
