#pragma once
// The valve program of a method as it is stored: 882 bytes inside the MethodRecord.

#include <array>
#include <cstddef>

#include "common/le.h"

namespace marvane {

inline constexpr int kProgramValves = 8;

struct ValveProgram {
  std::array<Int16, kProgramValves> stopOpen;   // 1: valve open while stopped
  std::array<Int16, kProgramValves> pauseOpen;  // 1: valve open while paused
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
