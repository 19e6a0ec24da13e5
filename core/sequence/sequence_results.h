#pragma once
// What a measured sequence gives: its calibration, built from the rows and their data
// files in the sequence's folder, and the results table a LIMS imports (results.csv).
//
// CalibrateSequence is the one place a sequence becomes a calibration: a new calibration
// (heights above the carrier's baseline before each peak) whose entries are the rows in the
// order measured, each with the role it has in the sequence, so that the calibration's own
// tests give the results: checks' recoveries against its limits, the slope check, the
// lack-of-fit test, the blanks' limit of detection, carry-over and the injection warnings.

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_report.h"
#include "sequence/sequence.h"

namespace marvane {

inline constexpr const char* kResultsHeader =
    "name,role,position,injections,mean_height_mv,concentration,sd,rsd_percent,low,high,recovery_percent,flags";
inline constexpr const char* kResultsCsvName = "results.csv";
inline constexpr const char* kResultsAnimlName = "results.animl";
inline constexpr const char* kSequenceCalibrationName = "calibration.cal";
// A peak of a sequence's run is a rise of more than this many mV above the carrier's
// baseline, unless the settings give another threshold: a percentage of the potential
// axis misses small peaks on a wide axis and merges peaks on a carrier that sits high.
inline constexpr double kSequenceThresholdMv = 5.0;

// Of analysis CalibrateSequence takes only thresholdMv (0: kSequenceThresholdMv); the
// height rule, width and cut-off are a new calibration's own (the maximum above the
// baseline), never the display's. The checks' and the slope's limits, the temperature and
// the charge are a new calibration's defaults.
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
  // Words separated by ";", from the calibration's tests: no_peaks (the run gave none),
  // peaks_differ (not one peak an injection), below_lod, recovery_fail (a check outside
  // the calibration's limits), carry_over (the first injection's carry-over above the limit),
  // on_tail (peaks that stand on the tail of the injections before them),
  // slope_fail and lack_of_fit (the calibration's slope check and linearity test, on every
  // row its concentration rests on), no_fit (no calibration), not_found (no concentration
  // for the height).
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

// The results as the window shows them: lines before the table (the fit, the slope check,
// the lack-of-fit test, the blanks' limit of detection, the checks' limit, the
// calibration's warnings, the files that could not be used), the columns' titles, and a
// row of cells per solution (numbers as the calibration window gives them, "-" for none).
struct ResultsView {
  std::vector<std::string> heading;
  ResultTable table;  // its title "Results"
};
ResultsView ViewOfResults(const SequenceResults& results);

// The table as text, as it is printed: the heading lines, a blank line, then the titles
// and a row per solution, the columns separated by tabs, LF line ends.
std::string ResultsText(const SequenceResults& results);

}  // namespace marvane
