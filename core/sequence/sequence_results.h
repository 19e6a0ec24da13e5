#pragma once
// What a measured sequence gives: its calibration, built from the rows and their data
// files in the sequence's folder, and the results table a LIMS imports (results.csv).
//
// CalibrateSequence is the one place a sequence becomes a calibration: a calibration with
// the sequence's settings (sequence_settings.h) whose entries are the rows in the order
// measured, each with the role it has in the sequence, so that the calibration's own
// tests give the results: checks' recoveries against its limits, the slope check, the
// lack-of-fit test, the blanks' limit of detection, carry-over and the injection warnings.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_report.h"
#include "records/record_versions.h"
#include "sequence/sequence.h"
#include "sequence/sequence_settings.h"

namespace marvane {

inline constexpr const char* kResultsHeader =
    "name,role,position,injections,mean_height_mv,concentration,sd,rsd_percent,low,high,recovery_percent,flags";
inline constexpr const char* kResultsCsvName = "results.csv";
// The current version of the results; a signed earlier one is kept beside it
// (records/record_versions.h).
inline constexpr const char* kResultsAnimlName = kResultsDocumentName;
inline constexpr const char* kSequenceCalibrationName = "calibration.cal";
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
  // Words separated by ";": valves_failed (the valves did not switch at some moment of the
  // row's run: its ValvesFailedFileName lies beside its data file), then from the
  // calibration's tests: no_peaks (the run gave none),
  // peaks_differ (not one peak an injection), below_lod, recovery_fail (a check outside
  // the calibration's limits), carry_over (the first injection's carry-over above the limit),
  // on_tail (peaks that stand on the tail of the injections before them),
  // slope_fail and lack_of_fit (the calibration's slope check and linearity test, on every
  // row its concentration rests on), no_fit (no calibration), not_found (no concentration
  // for the height).
  std::string flags;
};

// The columns of the results, in one table: results.csv's header and records, its
// reading back, the window's and the printout's table and the AnIML document's result
// parameters all take them from here, so that no place can swap two columns alone.
enum class ResultField {
  Name,
  Role,
  Position,
  Injections,
  MeanHeight,
  Concentration,
  Sd,
  RsdPercent,
  Low,
  High,
  RecoveryPercent,
  Flags
};
enum class ResultUnit { None, Millivolt, Concentration, Percent };
struct SequenceResultColumn {
  ResultField field;
  std::string_view csvName;    // results.csv's header
  std::string_view title;      // the window's and the printout's heading, before its unit
  bool unitInTitle;            // the heading says its unit: "Mean height (mV)"
  std::string_view animlName;  // the document's parameter; empty where the row's category names it
  ResultUnit unit;
};
inline constexpr std::array<SequenceResultColumn, 12> kSequenceResultColumns{{
    {ResultField::Name, "name", "Name", false, "", ResultUnit::None},
    {ResultField::Role, "role", "Role", false, "Role", ResultUnit::None},
    {ResultField::Position, "position", "Position", false, "Position", ResultUnit::None},
    {ResultField::Injections, "injections", "Injections", false, "Injections", ResultUnit::None},
    {ResultField::MeanHeight, "mean_height_mv", "Mean height", true, "Mean height", ResultUnit::Millivolt},
    {ResultField::Concentration, "concentration", "Concentration", true, "Concentration", ResultUnit::Concentration},
    {ResultField::Sd, "sd", "SD", false, "SD", ResultUnit::Concentration},
    {ResultField::RsdPercent, "rsd_percent", "RSD", true, "RSD", ResultUnit::Percent},
    {ResultField::Low, "low", "95 % low", false, "95 % low", ResultUnit::Concentration},
    {ResultField::High, "high", "95 % high", false, "95 % high", ResultUnit::Concentration},
    {ResultField::RecoveryPercent, "recovery_percent", "Recovery", true, "Recovery", ResultUnit::Percent},
    {ResultField::Flags, "flags", "Flags", false, "Flags", ResultUnit::None},
}};

// kResultsHeader is the columns' csvNames, in their order.
constexpr bool ResultsHeaderFollowsTheColumns() {
  std::string_view header = kResultsHeader;
  for (std::size_t i = 0; i < kSequenceResultColumns.size(); ++i) {
    if (i > 0) {
      if (!header.starts_with(',')) return false;
      header.remove_prefix(1);
    }
    if (!header.starts_with(kSequenceResultColumns[i].csvName)) return false;
    header.remove_prefix(kSequenceResultColumns[i].csvName.size());
  }
  return header.empty();
}
static_assert(ResultsHeaderFollowsTheColumns());

// The text of a unit: "mV", "%", the calibration's unit; "" for none.
std::string ResultUnitText(ResultUnit unit, const std::string& concentrationUnit);
// The heading of a column: "Concentration (mol/L)", "SD".
std::string ResultColumnTitle(const SequenceResultColumn& column, const std::string& concentrationUnit);
// Whether the column holds a number (a real, NaN where it does not exist).
bool IsRealResultField(ResultField field);
// The value of a number column; NaN for another.
double ResultReal(const ResultRow& row, ResultField field);
// The text of a column that is not a real: the name, the role's word, a whole number, the flags.
std::string ResultText(const ResultRow& row, ResultField field);

// The flag words above, in that order.
inline constexpr const char* kResultFlagWords[] = {"valves_failed", "no_peaks",   "peaks_differ", "below_lod",
                                                   "recovery_fail", "carry_over", "slope_fail",   "lack_of_fit",
                                                   "no_fit",        "not_found"};

struct SequenceResults {
  Calibration calibration;            // the entries fitted: every row whose run gave peaks
  CalibrationResult fit;              // its entry indexes are rows of the sequence
  std::vector<ResultRow> rows;        // one per sequence row, in its order
  std::vector<std::string> messages;  // data files that could not be used, by entry
};

// The calibration of the sequence's rows from their data files in folder (RowFileName),
// with every setting of settings (a calibration's settings, its entries unused; see
// sequence_settings.h), its fit and the results table.
SequenceResults CalibrateSequence(const Sequence& sequence, const std::filesystem::path& folder,
                                  const Calibration& settings);

// results.csv: kResultsHeader, then a record a row, CR LF line ends, numbers in their
// shortest exact form, a value that does not exist as an empty field, a name that a
// spreadsheet would take for a formula with an apostrophe before it (SpreadsheetText).
std::string ResultsCsv(const SequenceResults& results);
// One row's record of it, without the line end.
std::string ResultCsvRecord(const ResultRow& row);

// Reads results.csv back (a row's peaks are not in it and stay 0; a value that does not
// exist is NaN). Refuses the whole text, rows left as they were, at the first record that
// is not a results row: error says "Line 3: " and why.
bool ParseResultsCsv(std::string_view text, std::vector<ResultRow>& rows, std::string& error);

// The results as the window shows them: lines before the table (the fit, the slope check,
// the lack-of-fit test, the blanks' limit of detection, the checks' limit, the
// calibration's warnings, the files that could not be used), the columns' titles, and a
// row of cells per solution (numbers as the calibration window gives them, "-" for none).
struct ResultsView {
  std::vector<std::string> heading;
  ResultTable table;  // its title "Results"
};
ResultsView ViewOfResults(const SequenceResults& results);

// The results as plain text (for a log or a test's message; the printout lays them out in
// measured columns): the heading lines, a blank line, then the titles and a row per
// solution, the columns separated by tabs, LF line ends.
std::string ResultsText(const SequenceResults& results);

}  // namespace marvane
