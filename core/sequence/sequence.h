#pragma once
// A sequence: the solutions of a series in the order they are measured, each with its role,
// name, concentration (standards and checks), number of injections (the cycles of the
// method run for it) and the sample changer's position. Kept as CSV (UTF-8, RFC 4180), so
// that labs edit sequences in their spreadsheets:
//
//   role,name,concentration,injections,position
//   standard,Std 1,1e-5,3,1
//   sample,"River, upstream",,3,7
//
// The reader is strict: a row it cannot take refuses the whole file, naming the line and
// the reason, and changes nothing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration.h"
#include "common/atomic_file.h"

namespace marvane {

// A row's role is a calibration entry's role, by the same names.
using SequenceRole = CalibrationRole;

inline constexpr const char* kSequenceHeader = "role,name,concentration,injections,position";
inline constexpr int kMaxInjections = 254;  // the run's cycle counter holds 8 bits
inline constexpr int kMaxPosition = 255;    // the sample changer takes one byte
inline constexpr std::size_t kMaxSequenceNameBytes = 64;
inline constexpr std::size_t kMaxSequenceRows = 999;
inline constexpr const char* kSequenceExtension = "csv";

struct SequenceRow {
  SequenceRole role = SequenceRole::Sample;
  std::string name;                     // UTF-8, not empty
  std::optional<double> concentration;  // standards and checks, > 0; nothing for the others
  int injections = 3;                   // 1 .. kMaxInjections
  int position = 1;                     // 1 .. kMaxPosition
  friend bool operator==(const SequenceRow&, const SequenceRow&) = default;
};

using Sequence = std::vector<SequenceRow>;

// The columns of a row, as in the CSV and the window's table.
enum SequenceColumn { kRoleColumn, kNameColumn, kConcentrationColumn, kInjectionsColumn, kPositionColumn };
inline constexpr int kSequenceColumns = 5;

// The text of one field, as the CSV holds it (before quoting).
std::string RowFieldText(const SequenceRow& row, int column);
// Takes one field's text into row. Refuses, with row untouched and error saying why, a
// text that does not parse (a role that is none of the four, a number that is not one)
// and a value the field cannot hold by its own rules (CheckRowField), so that the window's
// table refuses a bad cell when it is typed. What the row as a whole still lacks (a
// standard without a concentration) is CheckSequenceRow's.
bool SetRowField(SequenceRow& row, int column, std::string_view text, std::string& error);

// Why the field of column cannot hold what row has there: a name that is empty, too long,
// has control characters or a character XML 1.0 does not allow (U+FFFE, U+FFFF, so that
// the results' AnIML stays readable); a concentration not above 0, or given where the
// row's role takes none; injections or position out of range. Empty when it can.
std::string CheckRowField(const SequenceRow& row, int column);

// Why the row cannot stand in a sequence: a field that cannot hold its value
// (CheckRowField), or a standard or check without a concentration; empty when it can.
std::string CheckSequenceRow(const SequenceRow& row);

// Parses the CSV text. On refusal out is left as it was and error says
// "Line 4: ..." and why. A UTF-8 byte order mark at the start is passed over; records
// end with CR LF or LF; empty lines may only close the file. A name whose apostrophes
// stand before a formula's start loses one apostrophe (TextOfSpreadsheetField).
bool ParseSequenceCsv(std::string_view text, Sequence& out, std::string& error);

// The CSV text of a sequence: the header, one record a row, CR LF line ends, a field
// quoted where it holds a comma, a quote, a line break or spaces at either end, a name
// that a spreadsheet would take for a formula with an apostrophe before it
// (SpreadsheetText). Concentrations in their shortest exact form.
std::string EncodeSequenceCsv(const Sequence& sequence);

// Why the sequence cannot be saved or run (no rows, too many rows, a bad row named by its
// number); empty when it can.
std::string CheckSequence(const Sequence& sequence);

FileResult SaveSequence(const std::filesystem::path& path, const Sequence& sequence);

struct [[nodiscard]] SequenceLoad {
  bool ok = false;
  std::string error;  // names the file, the line and the reason
  Sequence sequence;
  explicit operator bool() const { return ok; }
};
SequenceLoad LoadSequence(const std::filesystem::path& path);

// The data file of row index (0-based) in the sequence's folder: "NN-NAME.wvd", NN the
// row's number from 01, the name with every character a file name cannot hold (/, \,
// control characters, and a leading dot) as "_".
std::string RowFileName(std::size_t index, const SequenceRow& row);
// Where the points of a row that was ended before its last injection are kept:
// "NN-NAME.interrupted.wvd".
std::string InterruptedRowFileName(std::size_t index, const SequenceRow& row);
// The mark of a row whose run had valves that did not switch at some moment:
// "NN-NAME.valves-failed" beside its data file, holding what the operator was told. The
// row's run writes it when the valve controller fails; a new run of the row removes it.
std::string ValvesFailedFileName(std::size_t index, const SequenceRow& row);

// The first row, from 0, whose data file in folder is missing or cannot be read as a data
// file: where a sequence that was cut short goes on. sequence.size() when every row has one.
std::size_t FirstRowToMeasure(const Sequence& sequence, const std::filesystem::path& folder);

}  // namespace marvane
