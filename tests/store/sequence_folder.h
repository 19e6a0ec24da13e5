#pragma once
// A measured sequence's folder as the sequence runner leaves it: sequence.csv, a run a
// row (NN-NAME.wvd, one Gaussian peak an injection over a flat carrier), and the
// calibration.cal and results.csv that CalibrateSequence makes of them. The electrode
// answers h = slope * log10(1 + c / 1e-6) mV, so a lower slope is an older electrode.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "common/atomic_file.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "results/sequence_record.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"

namespace marvane::test {

inline double ElectrodeHeight(double c, double slope) { return slope * std::log10(1.0 + c / 1e-6); }

struct FolderRow {
  SequenceRow row;
  double trueConcentration = 0;  // what the solution holds; 0 for the carrier
};

// A sequence of three standards, a check at 1e-4 (its true concentration times checkFactor)
// and the samples named.
inline std::vector<FolderRow> DailyRows(double checkFactor, const std::vector<std::string>& samples = {"River-7"}) {
  std::vector<FolderRow> rows = {{{SequenceRole::Blank, "Carrier", std::nullopt, 2, 1}, 0},
                                 {{SequenceRole::Standard, "Std 1", 1e-5, 2, 2}, 1e-5},
                                 {{SequenceRole::Standard, "Std 2", 1e-4, 2, 3}, 1e-4},
                                 {{SequenceRole::Standard, "Std 3", 1e-3, 2, 4}, 1e-3},
                                 {{SequenceRole::Check, "Check 1e-4", 1e-4, 2, 5}, 1e-4 * checkFactor}};
  int position = 6;
  for (const std::string& name : samples)
    rows.push_back({{SequenceRole::Sample, name, std::nullopt, 2, position++}, 3e-4});
  return rows;
}

// The run's method carries the folder's name where a run carries its date and time, so
// that two folders never hold the same runs.
inline void WriteFolderRun(const std::filesystem::path& file, double heightMv, int peaks, const std::string& method) {
  MethodRecord m = DefaultMethodRecord();
  m.description[0].set(file.parent_path().filename().string().substr(0, 60));
  m.potentialMinText.set("-0.05");
  m.potentialMaxText.set("0.3 V");
  m.period = Real48::Saturating(0.1);
  m.description[2].set(method);
  // The method's valve timing is the runs': a cycle of 4 s an injection, each peak in its own.
  m.valveProgram.cycleTimeText.set("4");
  m.valveProgram.cycleCountText.set(std::to_string(peaks));
  PointSeries series;
  for (int i = 0; i < peaks * 40; ++i) {
    const double t = i * 0.1;
    const double inCycle = std::fmod(t, 4.0) - 1.5;
    series.Append(DataPoint::Make(t, (2.0 + heightMv * std::exp(-inCycle * inCycle / 0.08)) / 1000.0));
  }
  ASSERT_TRUE(WriteDataFile(file, series, m));
}

inline void WriteSequenceFolder(const std::filesystem::path& folder, const std::vector<FolderRow>& rows,
                                double slope = 59.16, const std::string& method = "Nitrate") {
  std::filesystem::create_directories(folder);
  Sequence sequence;
  for (const FolderRow& r : rows) sequence.push_back(r.row);
  ASSERT_TRUE(SaveSequence(folder / "sequence.csv", sequence));
  for (std::size_t i = 0; i < rows.size(); ++i)
    WriteFolderRun(folder / RowFileName(i, sequence[i]), ElectrodeHeight(rows[i].trueConcentration, slope),
                   rows[i].row.injections, method);
  Calibration settings = DefaultSequenceSettings();
  settings.analysis.cutOffLevel = 2;
  settings.analysis.peakWidth = 1;
  const SequenceResults results = CalibrateSequence(sequence, folder, settings);
  ASSERT_TRUE(SaveCalibration(folder / kSequenceCalibrationName, results.calibration));
  ASSERT_TRUE(WriteFileAtomically(folder / kResultsCsvName, ResultsCsv(results)));
}

inline constexpr std::int64_t kDaySeconds = 86400;

// Where, by whom and when the sequence of a day was measured: day days after start, an
// hour long, on host.
inline RecordContext DayContext(const StoreTime& start, int day, const std::string& host = "fia-1") {
  RecordContext c;
  c.instrument = InstrumentInfo{host, "marvane-bench-device.so", "Meter OK\nTimer OK"};
  c.person = OperatorInfo{"jdoe", "Jane Doe"};
  c.started = StoreTime{start.utc + day * kDaySeconds, start.offsetMinutes};
  c.ended = StoreTime{start.utc + day * kDaySeconds + 3600, start.offsetMinutes};
  return c;
}

// A measured folder under parent, its record made as the runner makes it.
inline SequenceRecord DailyRecord(const std::filesystem::path& folder, const RecordContext& context,
                                  double checkFactor = 1.0, double slope = 59.16,
                                  const std::vector<std::string>& samples = {"River-7"}) {
  WriteSequenceFolder(folder, DailyRows(checkFactor, samples), slope);
  RecordBuild<SequenceRecord> built = BuildSequenceRecord(folder, context);
  EXPECT_TRUE(built) << built.error;
  return built.record;
}

}  // namespace marvane::test
