#include "schedule/valve_program.h"

namespace marvane {

// Three injections of 5 s (the sample valve, 2, open from 5 to 10 s), the carrier (valve 1)
// flowing the rest of each cycle. The cycle of 30 s lets the tail of the strongest
// standard (1e-2 mol/L) die away below 0.001 mV on the simulated line before the next
// injection rises; at 20 s the electrode's logarithmic tail still stood some 18 mV high.
ValveProgram DefaultValveProgram() {
  ValveProgram p{};
  p.stopOpen[0].set(1);
  p.pauseOpen[0].set(1);
  p.switchTimes[0].set("0,5,5,20");
  p.switchTimes[1].set("5,5,20");
  p.cycleTimeText.set("30");
  p.cycleCountText.set("3");
  return p;
}

}  // namespace marvane

#include "common/real48.h"
#include "units/value_text.h"

namespace marvane {

int ScheduleEventCount(const ValveSchedule& s) {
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

// The events of a schedule being merged into: entries 1 .. end - 1 in ascending time,
// end the index of the end marker. Every event after entry 1 has a time above 0, so
// each insertion moves the end marker up by exactly one and the end need not be
// searched for again.
struct EventList {
  ValveSchedule& s;
  int end;

  ValveEvent& at(int i) { return s.entries[static_cast<std::size_t>(i)]; }

  // Finds or inserts the event at time t, searching from index `from`; -1 when full.
  int EventAt(int from, double t) {
    int j = from;
    int count = end - from;
    while (count > 0) {  // the first event from `from` on whose time is not below t
      const int half = count / 2;
      if (at(j + half).time < t) {
        j += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    if (j < end && at(j).time == t) return j;
    if (end > kLastEventEntry) return -1;  // entries 1 .. 97 are full; the end marker needs 98
    for (int i = end; i > j; --i) at(i) = at(i - 1);
    // An event appended at the end gets mask 0, which the last event already has.
    at(j) = {t, j < end ? at(j - 1).openMask : std::uint8_t{0}};
    ++end;
    return j;
  }

  bool Merge(double open, double close, int valve) {
    if (!(open < close)) return true;
    const int j = EventAt(1, open);
    if (j < 0) return false;
    const int k = EventAt(j + 1, close);
    if (k < 0) return false;
    for (int i = j; i < k; ++i) at(i).openMask |= static_cast<std::uint8_t>(1u << (valve - 1));
    return true;
  }
};

}  // namespace

bool MergeOpenInterval(ValveSchedule& s, double open, double close, int valve) {
  EventList events{s, ScheduleEventCount(s) + 1};
  return events.Merge(open, close, valve);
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
  EventList events{s, 2};  // a cleared schedule: entry 1 at 0 s, the end marker at 2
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
    for (int m = 0; m <= c / 2; ++m)
      if (!events.Merge(at[static_cast<std::size_t>(2 * m + 1)], at[static_cast<std::size_t>(2 * m + 2)], v))
        ok = false;
  }
  if (!ok) return false;
  out.schedule = s;
  out.cycleTime = cycleTime;
  out.cycleCount = cycleCount;
  return true;
}

}  // namespace marvane
