#pragma once
// What a measured sequence gives: its calibration, built from the rows and their data
// files in the sequence's folder, and the results table a LIMS imports (results.csv).
//
// CalibrateSequence is the one place a sequence becomes a calibration: standards are the
// calibration's standards; blanks, checks and samples are measured as its samples, and a
// check's recovery is its found concentration over its own.

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "sequence/sequence.h"

namespace marvane {

inline constexpr const char* kResultsHeader =
    "name,role,position,injections,mean_height_mv,concentration,sd,rsd_percent,low,high,recovery_percent,flags";
inline constexpr const char* kResultsCsvName = "results.csv";
inline constexpr const char* kResultsAnimlName = "results.animl";
inline constexpr const char* kSequenceCalibrationName = "calibration.cal";
// A check passes while its recovery is within this many percent of 100.
inline constexpr double kCheckRecoveryLimitPercent = 5.0;

struct SequenceCalibrationSettings {
  std::string unit = "mol/L";
  CalibrationModel model = CalibrationModel::Extended;
  PeakHeightAnalysis analysis;
};

// One row of the results table. Values that do not exist are NaN.
struct ResultRow {
  std::string name;
  SequenceRole role = SequenceRole::Sample;
  int position = 0;
  int injections = 0;
  int peaks = 0;
  double meanHeight = 0;     // mV
  double concentration = 0;  // found, in the calibration's unit
  double sd = 0;
  double rsdPercent = 0;
  double low = 0;  // the 95 % interval
  double high = 0;
  double recoveryPercent = 0;  // checks only
  // Words separated by ";": no_peaks (the run gave none), peaks_differ (not one peak an
  // injection), below_lod, recovery_fail (a check outside ±5 %), no_fit (no calibration),
  // not_found (no concentration for the height).
  std::string flags;
};

struct SequenceResults {
  Calibration calibration;            // the entries fitted: every row whose run gave peaks
  CalibrationResult fit;              // its entry indexes are rows of the sequence
  std::vector<ResultRow> rows;        // one per sequence row, in its order
  std::vector<std::string> messages;  // data files that could not be used, by entry
};

// The calibration of the sequence's rows from their data files in folder (RowFileName),
// its fit and the results table.
SequenceResults CalibrateSequence(const Sequence& sequence, const std::filesystem::path& folder,
                                  const SequenceCalibrationSettings& settings);

// results.csv: kResultsHeader, then a record a row, CR LF line ends, numbers in their
// shortest exact form, a value that does not exist as an empty field.
std::string ResultsCsv(const SequenceResults& results);

// The table as the window shows and prints it: a heading line, the fit, a blank line,
// then a row per solution, the columns separated by tabs, LF line ends.
std::string ResultsText(const SequenceResults& results);

}  // namespace marvane
