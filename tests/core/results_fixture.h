#pragma once
// A short sequence's results for the tests of the results document and its signatures:
// names with the markup characters, a row without a run, values that do not exist.

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "data/data_file.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"

namespace marvane::test {

// A run of n points whose times and potentials need every bit a stored real has.
inline LoadedData MakeRun(int n, double level, const char* date, const char* time) {
  LoadedData run;
  run.method = DefaultMethodRecord();
  run.method.description[0].set(date);
  run.method.description[1].set(time);
  run.method.description[2].set("Nitrate & co");
  run.method.description[3].set("A. Analyst");
  for (int v = 0; v < kProgramValves; ++v) {
    run.method.valveProgram.stopOpen[static_cast<std::size_t>(v)].set(v == 1 ? 1 : 0);  // valve 2 alone
    run.method.valveProgram.pauseOpen[static_cast<std::size_t>(v)].set(0);
  }
  for (int i = 0; i < n; ++i)
    run.points.push_back(DataPoint::Make(i * 0.3 + 1e-9 * i, level + std::sin(i / 7.0) / 3.0 + 1e-12 * i));
  return run;
}

// Three rows, the check without a run.
struct ResultsFixture {
  Sequence sequence{{SequenceRole::Standard, "Std <1> & \"a\"", 1e-5, 2, 1},
                    {SequenceRole::Check, "Check 'b'", 1e-4, 2, 2},
                    {SequenceRole::Sample, "Well", std::nullopt, 1, 3}};
  std::vector<std::optional<LoadedData>> runs;
  SequenceResults results;

  ResultsFixture() {
    runs = {MakeRun(5, 0.01, "2025.03.04", "9:05:07"), std::nullopt,  // the check has no run
            MakeRun(5, 0.02, "2025.03.04", "10:15:00")};
    for (const SequenceRow& row : sequence) {
      ResultRow r;
      r.name = row.name;
      r.role = row.role;
      r.position = row.position;
      r.injections = row.injections;
      r.meanHeight = 12.5;
      r.concentration = 1e-5;
      r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = std::numeric_limits<double>::quiet_NaN();
      results.rows.push_back(r);
    }
    results.rows[1].flags = "no_peaks";
    results.fit.ok = true;
    results.fit.slope = 59.1;
    results.fit.detectionLimit = std::numeric_limits<double>::quiet_NaN();
  }
};

}  // namespace marvane::test
