#include "sequence/sequence_results.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "analysis/peak_heights.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "common/csv_field.h"
#include "units/value_text.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The separator goes only between words, in the order the tests run, as in
// "peaks_differ;slope_fail".
void AddFlag(std::string& flags, const char* flag) {
  if (!flags.empty()) flags += ';';
  flags += flag;
}

std::string CsvNumber(double value) { return std::isfinite(value) ? ShortestNumberText(value) : ""; }

// ResultsText separates columns by tabs and rows by line ends, so either one inside a text would
// shift the table.
std::string TableField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// The values must not be empty, or the result is 0/0; CalibrateSequence calls it only for a row
// with peaks.
double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

std::string ResultUnitText(ResultUnit unit, const std::string& concentrationUnit) {
  switch (unit) {
    case ResultUnit::Millivolt:
      return "mV";
    case ResultUnit::Concentration:
      return concentrationUnit;
    case ResultUnit::Percent:
      return "%";
    case ResultUnit::None:
      break;
  }
  return "";
}

std::string ResultColumnTitle(const SequenceResultColumn& column, const std::string& concentrationUnit) {
  std::string title(column.title);
  if (column.unitInTitle) title += " (" + ResultUnitText(column.unit, concentrationUnit) + ")";
  return title;
}

bool IsRealResultField(ResultField field) {
  return field != ResultField::Name && field != ResultField::Role && field != ResultField::Position &&
         field != ResultField::Injections && field != ResultField::Flags;
}

double ResultReal(const ResultRow& r, ResultField field) {
  switch (field) {
    case ResultField::MeanHeight:
      return r.meanHeight;
    case ResultField::Concentration:
      return r.concentration;
    case ResultField::Sd:
      return r.sd;
    case ResultField::RsdPercent:
      return r.rsdPercent;
    case ResultField::Low:
      return r.low;
    case ResultField::High:
      return r.high;
    case ResultField::RecoveryPercent:
      return r.recoveryPercent;
    default:
      return kNaN;
  }
}

std::string ResultText(const ResultRow& r, ResultField field) {
  switch (field) {
    case ResultField::Name:
      return r.name;
    case ResultField::Role:
      return RoleName(r.role);
    case ResultField::Position:
      return std::to_string(r.position);
    case ResultField::Injections:
      return std::to_string(r.injections);
    case ResultField::Flags:
      return r.flags;
    default:
      return "";
  }
}

SequenceResults CalibrateSequence(const Sequence& sequence, const std::filesystem::path& folder,
                                  const Calibration& settings) {
  SequenceResults out;
  Calibration all = CalibrationSettingsOf(settings);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    CalibrationEntry entry;
    entry.filePath = (folder / RowFileName(i, row)).string();
    entry.role = row.role;
    if (HasConcentration(entry.role)) entry.concentration = row.concentration.value_or(0.0);
    entry.sampleName = row.name;
    all.entries.push_back(std::move(entry));
  }
  for (const std::string& message : TakePeakHeights(all))
    if (!message.empty()) out.messages.push_back(message);
  // A standard whose run gave no peaks is flagged and left out, so that the others still
  // calibrate; every other row stays, so that the entries keep the order measured, which
  // carry-over and the checks' bracketing read.
  Calibration& calibration = out.calibration;
  calibration = all;
  calibration.entries.clear();
  std::vector<std::size_t> rowOf;  // the sequence row of each entry
  for (std::size_t i = 0; i < all.entries.size(); ++i) {
    if (all.entries[i].role == CalibrationRole::Standard && all.entries[i].heights.empty()) continue;
    rowOf.push_back(i);
    calibration.entries.push_back(all.entries[i]);
  }
  CalibrationResult& fit = out.fit;
  fit = FitCalibration(calibration);
  for (SampleRow& s : fit.samples) s.entry = rowOf[s.entry];
  for (StandardRow& s : fit.standards) s.entry = rowOf[s.entry];
  for (CheckRow& c : fit.checks) c.entry = rowOf[c.entry];
  for (CarryOverRow& c : fit.carryOver) c.entry = rowOf[c.entry];
  for (TailRow& t : fit.tails) t.entry = rowOf[t.entry];

  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    const CalibrationEntry& entry = all.entries[i];
    ResultRow r;
    r.name = row.name;
    r.role = row.role;
    r.position = row.position;
    r.injections = row.injections;
    r.peaks = static_cast<int>(entry.heights.size());
    r.meanHeight = r.concentration = r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = kNaN;
    std::error_code ec;
    if (std::filesystem::exists(folder / ValvesFailedFileName(i, row), ec)) AddFlag(r.flags, "valves_failed");
    if (entry.heights.empty()) {
      AddFlag(r.flags, "no_peaks");
    } else {
      r.meanHeight = Mean(entry.heights);
      if (r.peaks != row.injections) AddFlag(r.flags, "peaks_differ");
    }
    if (!fit.ok) {
      AddFlag(r.flags, "no_fit");
      out.rows.push_back(std::move(r));
      continue;
    }
    switch (row.role) {
      case SequenceRole::Standard:
      case SequenceRole::Blank:
        if (!entry.heights.empty()) r.concentration = ConcentrationAt(fit, r.meanHeight);
        break;
      case SequenceRole::Check:
        for (const CheckRow& c : fit.checks) {
          if (c.entry != i) continue;
          r.concentration = c.found;
          r.recoveryPercent = c.recoveryPercent;
          if (!entry.heights.empty() && !c.pass) AddFlag(r.flags, "recovery_fail");
        }
        break;
      case SequenceRole::Sample:
        for (const SampleRow& s : fit.samples) {
          if (s.entry != i) continue;
          r.concentration = s.concentration;
          r.sd = s.sd;
          r.rsdPercent = s.rsdPercent;
          r.low = s.low;
          r.high = s.high;
          if (s.belowDetection) AddFlag(r.flags, "below_lod");
        }
        break;
    }
    for (const CarryOverRow& c : fit.carryOver)
      if (c.entry == i && c.flagged) AddFlag(r.flags, "carry_over");
    for (const TailRow& t : fit.tails)
      if (t.entry == i) AddFlag(r.flags, "on_tail");
    if (!entry.heights.empty() && !std::isfinite(r.concentration) && row.role != SequenceRole::Blank)
      AddFlag(r.flags, "not_found");
    if (!fit.slopePass) AddFlag(r.flags, "slope_fail");
    if (fit.lackOfFit.flagged) AddFlag(r.flags, "lack_of_fit");
    out.rows.push_back(std::move(r));
  }
  return out;
}

std::string ResultsCsv(const SequenceResults& results) {
  std::string out = std::string(kResultsHeader) + "\r\n";
  for (const ResultRow& r : results.rows) out += ResultCsvRecord(r) + "\r\n";
  return out;
}

std::string ResultCsvRecord(const ResultRow& r) {
  std::string record;
  for (const SequenceResultColumn& column : kSequenceResultColumns) {
    if (!record.empty() || column.field != kSequenceResultColumns.front().field) record += ',';
    if (IsRealResultField(column.field)) {
      record += CsvNumber(ResultReal(r, column.field));
    } else {
      const std::string text = ResultText(r, column.field);
      // A name a spreadsheet would take for a formula is written with an apostrophe before it.
      record += CsvField(column.field == ResultField::Name ? SpreadsheetText(text) : text);
    }
  }
  return record;
}

bool ParseResultsCsv(std::string_view text, std::vector<ResultRow>& rows, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<ResultRow> read;
  std::size_t pos = 0;
  int line = 1;
  std::vector<std::string> fields;
  std::string reason;
  bool header = true;
  while (pos < text.size()) {
    const int recordLine = line;
    const auto refuse = [&](const std::string& why) {
      error = "Line " + std::to_string(recordLine) + ": " + why;
      return false;
    };
    if (!ReadCsvRecord(text, pos, line, fields, reason)) return refuse(reason);
    if (fields.size() == 1 && fields[0].empty()) continue;
    if (header) {
      std::string joined;
      for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "," : "") + fields[i];
      if (joined != kResultsHeader) return refuse(std::string("the header must be ") + kResultsHeader);
      header = false;
      continue;
    }
    if (fields.size() != kSequenceResultColumns.size())
      return refuse(std::to_string(kSequenceResultColumns.size()) + " fields expected, " +
                    std::to_string(fields.size()) + " found");
    ResultRow row;
    for (std::size_t i = 0; i < kSequenceResultColumns.size(); ++i) {
      const std::string& field = fields[i];
      switch (kSequenceResultColumns[i].field) {
        case ResultField::Name:
          row.name = TextOfSpreadsheetField(field);
          break;
        case ResultField::Role: {
          const std::optional<CalibrationRole> role = RoleOf(field);
          if (!role) return refuse("the role '" + field + "' is none of blank, standard, check, sample");
          row.role = *role;
          break;
        }
        case ResultField::Position:
        case ResultField::Injections: {
          const std::optional<int> whole = ParseCsvWhole(field);
          if (!whole) return refuse("the position and the injections must be whole numbers");
          (kSequenceResultColumns[i].field == ResultField::Position ? row.position : row.injections) = *whole;
          break;
        }
        case ResultField::Flags:
          row.flags = field;
          break;
        default: {
          const std::optional<double> value = ParseCsvReal(field);
          if (!field.empty() && !value)
            return refuse("field " + std::to_string(i + 1) + " '" + field + "' is not a number");
          const double v = value.value_or(kNaN);
          switch (kSequenceResultColumns[i].field) {
            case ResultField::MeanHeight:
              row.meanHeight = v;
              break;
            case ResultField::Concentration:
              row.concentration = v;
              break;
            case ResultField::Sd:
              row.sd = v;
              break;
            case ResultField::RsdPercent:
              row.rsdPercent = v;
              break;
            case ResultField::Low:
              row.low = v;
              break;
            case ResultField::High:
              row.high = v;
              break;
            default:
              row.recoveryPercent = v;
              break;
          }
        }
      }
    }
    read.push_back(std::move(row));
  }
  if (header) {
    error = std::string("The file is empty; its first line must be ") + kResultsHeader;
    return false;
  }
  rows = std::move(read);
  return true;
}

ResultsView ViewOfResults(const SequenceResults& results) {
  const CalibrationResult& fit = results.fit;
  const Calibration& calibration = results.calibration;
  const std::string unit = calibration.concentrationUnit;
  ResultsView view;
  view.heading.push_back("Results of the sequence (" + std::to_string(results.rows.size()) + " rows)");
  if (fit.ok) {
    view.heading.push_back("Slope\t" + ResultNumber(fit.slope) + " mV/decade\tr2\t" + ResultNumber(fit.rSquared) +
                           "\tLOD\t" + ResultNumber(fit.detectionLimit) + " " + unit);
    view.heading.push_back("Slope check\t" + ResultNumber(fit.slopePercent) + " % of " + ResultNumber(fit.nernstSlope) +
                           " mV/decade\t" + (fit.slopePass ? "pass" : "fail") + " (" +
                           ResultNumber(calibration.slopeLowPercent) + " to " +
                           ResultNumber(calibration.slopeHighPercent) + " %)");
    if (fit.lackOfFit.tested)
      view.heading.push_back("Lack of fit\tF " + ResultNumber(fit.lackOfFit.f) + "\tp " +
                             ResultNumber(fit.lackOfFit.p) + (fit.lackOfFit.flagged ? "\tnot linear" : ""));
    if (std::isfinite(fit.blankDetectionLimit))
      view.heading.push_back("LOD from the blanks\t" + ResultNumber(fit.blankDetectionLimit) + " " + unit);
    if (!fit.checks.empty())
      view.heading.push_back("Checks pass within +/- " + ResultNumber(calibration.checkLimitPercent) + " %");
    for (const std::string& warning : fit.warnings) view.heading.push_back("Warning: " + TableField(warning));
  } else {
    view.heading.push_back("No calibration: " + fit.error);
  }
  for (const std::string& message : results.messages) view.heading.push_back(TableField(message));
  view.table.title = "Results";
  for (const SequenceResultColumn& column : kSequenceResultColumns)
    view.table.headings.push_back(ResultColumnTitle(column, unit));
  for (const ResultRow& r : results.rows) {
    std::vector<std::string> cells;
    for (const SequenceResultColumn& column : kSequenceResultColumns) {
      if (IsRealResultField(column.field)) {
        cells.push_back(ResultNumber(ResultReal(r, column.field)));
      } else if (column.field == ResultField::Flags) {
        cells.push_back(r.flags.empty() ? "-" : r.flags);
      } else {
        cells.push_back(TableField(ResultText(r, column.field)));
      }
    }
    view.table.rows.push_back(std::move(cells));
  }
  return view;
}

std::string ResultsText(const SequenceResults& results) {
  const ResultsView view = ViewOfResults(results);
  std::string out;
  for (const std::string& line : view.heading) out += line + "\n";
  const auto join = [&out](const std::vector<std::string>& fields) {
    // The tab goes before each field but the first, so a line has no trailing tab.
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "\t" : "") + fields[i];
    out += "\n";
  };
  out += "\n";
  join(view.table.headings);
  for (const std::vector<std::string>& row : view.table.rows) join(row);
  return out;
}

}  // namespace marvane
