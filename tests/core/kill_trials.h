#pragma once
// What the kill trials of a sequence share: the seven-row sequence on the simulated tray
// and the loop of kills at random moments.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace marvane::test {

// Four standards, a check and two samples, two injections each, on the tray below.
inline constexpr const char* kTraySequenceCsv =
    "role,name,concentration,injections,position\r\n"
    "standard,Std 1,1e-5,2,1\r\n"
    "standard,Std 2,1e-4,2,2\r\n"
    "standard,Std 3,1e-3,2,3\r\n"
    "standard,Std 4,1e-2,2,4\r\n"
    "check,Check,1e-4,2,5\r\n"
    "sample,\"River, upstream\",,2,6\r\n"
    "sample,Well,,2,7\r\n";
inline constexpr const char* kTray =
    "[tray]\nmove = 0.3\n1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n4 = 1e-2\n5 = 1e-4\n6 = 3e-5\n7 = 3e-4\n";

// Runs trial(i, ms) for kills at ms drawn evenly from [fromMs, toMs]: defaultKills of
// them, or as many as the variable countVariable says; MARVANE_KILL_SEED seeds them. A
// trial answers how it was killed, for the line each trial whose every check held gets on
// standard error ("trial 3: killed ...; went on to the end"). Ends at a fatal failure.
inline void RandomKills(const char* countVariable, int defaultKills, double fromMs, double toMs,
                        const std::function<std::string(int, double)>& trial) {
  const char* count = std::getenv(countVariable);
  const char* seed = std::getenv("MARVANE_KILL_SEED");
  const int kills = count ? std::atoi(count) : defaultKills;
  std::mt19937_64 random(seed ? std::strtoull(seed, nullptr, 10) : 20240611u);
  std::uniform_real_distribution<double> at(fromMs, toMs);
  const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < kills; ++i) {
    const double ms = at(random);
    SCOPED_TRACE("trial " + std::to_string(i + 1) + ": killed at " + std::to_string(ms) + " ms");
    const int failuresBefore = result.total_part_count();
    const std::string how = trial(i, ms);
    if (::testing::Test::HasFatalFailure()) return;
    if (result.total_part_count() == failuresBefore)
      std::fprintf(stderr, "trial %d: %s; went on to the end\n", i + 1, how.c_str());
  }
}

}  // namespace marvane::test
