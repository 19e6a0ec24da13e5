#include "sequence/sequence.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/csv_field.h"
#include "common/latin1.h"
#include "data/data_file.h"
#include "units/value_text.h"

namespace marvane {

namespace {

// A full sequence stays well below this 1 MiB: 999 rows of roughly 200 bytes, with 64-byte names
// and their quoting, come to about 200 kB.
constexpr std::uintmax_t kSequenceFileLimit = 1 << 20;

std::string LineError(int line, const std::string& reason) { return "Line " + std::to_string(line) + ": " + reason; }

// The first character of valid UTF-8 text that XML 1.0 does not allow (#x9, #xA, #xD,
// #x20-#xD7FF, #xE000-#xFFFD and #x10000-#x10FFFF are allowed), if any.
std::optional<char32_t> FirstNonXmlCharacter(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return std::nullopt;  // not UTF-8: told as such before
    char32_t c = static_cast<unsigned char>(text[0]);
    if (length > 1) c &= 0x3Fu >> (length - 1);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3Fu);
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed) return c;
    text.remove_prefix(length);
  }
  return std::nullopt;
}

// "U+FFFE": a character as the Unicode standard names it.
std::string CodePointText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) {
    // Without the cast, bytes of non-ASCII UTF-8 letters would be negative where char is signed
    // and would all turn into "_".
    const unsigned char u = static_cast<unsigned char>(c);
    out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) ? '_' : c;
  }
  if (!out.empty() && out.front() == '.') out.front() = '_';
  return out;
}

// The row number keeps the files of two rows with the same name apart. Index 0 gives "01-", and
// index 99 gives "100-", as the width is a minimum.
std::string RowStem(std::size_t index, const SequenceRow& row) {
  char number[16];
  std::snprintf(number, sizeof number, "%02zu", index + 1);
  return std::string(number) + "-" + SafeFileName(row.name);
}

}  // namespace

std::string RowFieldText(const SequenceRow& row, int column) {
  switch (column) {
    case kRoleColumn:
      return RoleName(row.role);
    case kNameColumn:
      return row.name;
    case kConcentrationColumn:
      return row.concentration ? ShortestNumberText(*row.concentration) : "";
    case kInjectionsColumn:
      return std::to_string(row.injections);
    case kPositionColumn:
      return std::to_string(row.position);
    default:
      return "";
  }
}

namespace {

// Takes one field's text into row as it parses, without the field's rules.
bool ParseRowField(SequenceRow& row, int column, std::string_view text, std::string& error) {
  const std::string field(text);
  switch (column) {
    case kRoleColumn: {
      const std::optional<SequenceRole> role = RoleOf(text);
      if (!role) {
        error = "the role '" + field + "' is none of blank, standard, check, sample";
        return false;
      }
      row.role = *role;
      return true;
    }
    case kNameColumn:
      row.name = field;
      return true;
    case kConcentrationColumn: {
      if (text.empty()) {
        row.concentration.reset();
        return true;
      }
      const std::optional<double> value = ParseCsvReal(text);
      if (!value) {
        error = "the concentration '" + field + "' is not a number";
        return false;
      }
      row.concentration = value;
      return true;
    }
    case kInjectionsColumn:
    case kPositionColumn: {
      const std::optional<int> value = ParseCsvWhole(text);
      const char* what = column == kInjectionsColumn ? "injections" : "position";
      if (!value) {
        error = std::string(what) + " '" + field + "' is not a whole number";
        return false;
      }
      (column == kInjectionsColumn ? row.injections : row.position) = *value;
      return true;
    }
    default:
      error = "there is no column " + std::to_string(column + 1);
      return false;
  }
}

bool TakesConcentration(SequenceRole role) { return role == SequenceRole::Standard || role == SequenceRole::Check; }

}  // namespace

bool SetRowField(SequenceRow& row, int column, std::string_view text, std::string& error) {
  SequenceRow edited = row;
  if (!ParseRowField(edited, column, text, error)) return false;
  if (std::string bad = CheckRowField(edited, column); !bad.empty()) {
    error = std::move(bad);
    return false;
  }
  row = std::move(edited);
  return true;
}

std::string CheckRowField(const SequenceRow& row, int column) {
  switch (column) {
    case kNameColumn:
      if (row.name.empty()) return "the name is empty";
      if (!IsValidUtf8(row.name)) return "the name is not UTF-8 text";
      if (row.name.size() > kMaxSequenceNameBytes)
        return "the name is longer than " + std::to_string(kMaxSequenceNameBytes) + " bytes";
      for (char c : row.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "the name holds a control character";
      if (const std::optional<char32_t> c = FirstNonXmlCharacter(row.name))
        return "the name holds " + CodePointText(*c) + ", which an XML document such as results.animl cannot hold";
      return "";
    case kConcentrationColumn:
      if (!row.concentration) return "";
      if (!TakesConcentration(row.role))
        return std::string("a ") + RoleName(row.role) + " has no concentration; leave the field empty";
      if (!(*row.concentration > 0 && std::isfinite(*row.concentration)))
        return "the concentration must be a number above 0";
      return "";
    case kInjectionsColumn:
      if (row.injections < 1 || row.injections > kMaxInjections)
        return "injections must be a whole number from 1 to " + std::to_string(kMaxInjections);
      return "";
    case kPositionColumn:
      if (row.position < 1 || row.position > kMaxPosition)
        return "position must be a whole number from 1 to " + std::to_string(kMaxPosition);
      return "";
    default:
      return "";
  }
}

std::string CheckSequenceRow(const SequenceRow& row) {
  if (std::string bad = CheckRowField(row, kNameColumn); !bad.empty()) return bad;
  if (TakesConcentration(row.role) && !row.concentration)
    return std::string("a ") + RoleName(row.role) + " needs a concentration";
  for (int column : {kConcentrationColumn, kInjectionsColumn, kPositionColumn})
    if (std::string bad = CheckRowField(row, column); !bad.empty()) return bad;
  return "";
}

bool ParseSequenceCsv(std::string_view text, Sequence& out, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!IsValidUtf8(text)) {
    error = "The file is not UTF-8 text.";
    return false;
  }
  Sequence rows;
  std::size_t pos = 0;
  int line = 1;
  bool header = true;
  std::vector<std::string> fields;
  std::string reason;
  while (pos < text.size()) {
    const int recordLine = line;
    if (!ReadCsvRecord(text, pos, line, fields, reason)) {
      error = LineError(recordLine, reason);
      return false;
    }
    if (fields.size() == 1 && fields[0].empty()) {
      // An empty line: only empty lines may follow it.
      while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
      if (pos < text.size()) {
        error = LineError(recordLine, "an empty line in the middle of the sequence");
        return false;
      }
      break;
    }
    if (header) {
      std::string joined;
      for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "," : "") + fields[i];
      if (joined != kSequenceHeader) {
        error = LineError(recordLine, std::string("the header must be ") + kSequenceHeader);
        return false;
      }
      header = false;
      continue;
    }
    if (fields.size() != 5) {
      error = LineError(recordLine, "5 fields expected, " + std::to_string(fields.size()) + " found");
      return false;
    }
    SequenceRow row;
    // The name as written for spreadsheets: the apostrophe before a formula's start goes.
    fields[kNameColumn] = TextOfSpreadsheetField(fields[kNameColumn]);
    for (int column = 0; column < kSequenceColumns; ++column) {
      if (!SetRowField(row, column, fields[static_cast<std::size_t>(column)], reason)) {
        error = LineError(recordLine, reason);
        return false;
      }
    }
    if (const std::string bad = CheckSequenceRow(row); !bad.empty()) {
      error = LineError(recordLine, bad);
      return false;
    }
    if (rows.size() == kMaxSequenceRows) {
      error = LineError(recordLine, "a sequence holds at most " + std::to_string(kMaxSequenceRows) + " rows");
      return false;
    }
    rows.push_back(std::move(row));
  }
  if (header) {
    error = std::string("The file is empty; its first line must be ") + kSequenceHeader;
    return false;
  }
  if (rows.empty()) {
    error = "The sequence has no rows.";
    return false;
  }
  out = std::move(rows);
  return true;
}

std::string EncodeSequenceCsv(const Sequence& sequence) {
  std::string out = std::string(kSequenceHeader) + "\r\n";
  for (const SequenceRow& row : sequence) {
    for (int column = 0; column < kSequenceColumns; ++column) {
      if (column > 0) out += ',';
      const std::string text = RowFieldText(row, column);
      out += CsvField(column == kNameColumn ? SpreadsheetText(text) : text, true);
    }
    out += "\r\n";
  }
  return out;
}

std::string CheckSequence(const Sequence& sequence) {
  if (sequence.empty()) return "The sequence has no rows.";
  if (sequence.size() > kMaxSequenceRows)
    return "A sequence holds at most " + std::to_string(kMaxSequenceRows) + " rows.";
  for (std::size_t i = 0; i < sequence.size(); ++i)
    if (const std::string bad = CheckSequenceRow(sequence[i]); !bad.empty())
      return "Row " + std::to_string(i + 1) + ": " + bad + ".";
  return "";
}

// The check comes before the write, so a sequence that breaks the rules does not replace an
// existing file.
FileResult SaveSequence(const std::filesystem::path& path, const Sequence& sequence) {
  if (const std::string bad = CheckSequence(sequence); !bad.empty())
    return Refusal("cannot write " + path.string(), bad);
  return WriteFileAtomically(path, EncodeSequenceCsv(sequence));
}

SequenceLoad LoadSequence(const std::filesystem::path& path) {
  SequenceLoad load;
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(path, bytes, kSequenceFileLimit); !read) {
    load.error = read.error;
    return load;
  }
  std::string error;
  // The view points into bytes, which must outlive the parsing; the rows hold their own copies of
  // the text.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseSequenceCsv(text, load.sequence, error)) {
    load.error = path.filename().string() + ": " + error;
    return load;
  }
  load.ok = true;
  return load;
}

std::string RowFileName(std::size_t index, const SequenceRow& row) { return RowStem(index, row) + ".wvd"; }

// The name differs from RowFileName's for the same row, so FirstRowToMeasure does not take an
// interrupted run for a finished one.
std::string InterruptedRowFileName(std::size_t index, const SequenceRow& row) {
  return RowStem(index, row) + ".interrupted.wvd";
}

std::string ValvesFailedFileName(std::size_t index, const SequenceRow& row) {
  return RowStem(index, row) + ".valves-failed";
}

// Each file is read, not just looked for, so a damaged one counts as not measured. The search
// stops at the first gap: with files for rows 0, 1 and 3 it returns 2, whatever exists after it.
std::size_t FirstRowToMeasure(const Sequence& sequence, const std::filesystem::path& folder) {
  for (std::size_t i = 0; i < sequence.size(); ++i)
    if (!ReadDataFile(folder / RowFileName(i, sequence[i]))) return i;
  return sequence.size();
}

}  // namespace marvane
