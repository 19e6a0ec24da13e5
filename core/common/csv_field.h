#pragma once
// One field of a CSV record as RFC 4180 has it: quoted, with its quotes doubled, where it
// holds a comma, a quote or a line end (and, when asked, spaces at either end, which a
// spreadsheet would otherwise trim); as it stands otherwise.
//
// A text that a spreadsheet would take for a formula (one that begins with =, +, -, @, a
// tab or a carriage return) is written with an apostrophe before it, which spreadsheets
// read as "this cell is text". So that the guard can be taken off again exactly, a text
// that begins with apostrophes followed by one of those characters gets one more
// apostrophe too, and reading takes one off wherever apostrophes are followed by one:
// TextOfSpreadsheetField(SpreadsheetText(t)) == t for every text t.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

inline std::string CsvField(std::string_view text, bool quoteEdgeSpaces = false) {
  const bool edgeSpace = quoteEdgeSpaces && !text.empty() && (text.front() == ' ' || text.back() == ' ');
  if (!edgeSpace && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// True for a text that begins with a character a spreadsheet starts a formula with, after
// any number of apostrophes (none too).
inline bool StartsLikeAFormula(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && std::string_view("=+-@\t\r").find(text[first]) != std::string_view::npos;
}

// The text as a spreadsheet must be given it (before CsvField): an apostrophe added before
// a formula's start, also after apostrophes.
inline std::string SpreadsheetText(std::string_view text) {
  return StartsLikeAFormula(text) ? "'" + std::string(text) : std::string(text);
}

// The text of a field SpreadsheetText wrote, or a spreadsheet: one apostrophe taken off
// where apostrophes stand before a formula's start.
inline std::string TextOfSpreadsheetField(std::string_view field) {
  return field.starts_with('\'') && StartsLikeAFormula(field) ? std::string(field.substr(1)) : std::string(field);
}

// Reads one record of RFC 4180 text from pos: its fields, unquoted; false with the reason
// on a malformed record (a quote inside an unquoted field, text after a closing quote, a
// quoted field never closed, a carriage return that does not end the line). pos moves
// past the record's line end (CR LF or LF); line counts the line breaks passed, quoted
// ones included.
bool ReadCsvRecord(std::string_view text, std::size_t& pos, int& line, std::vector<std::string>& fields,
                   std::string& reason);

// A number field: a real in the form from_chars reads (no leading "+", finite), a whole
// number of int's range; nothing for an empty field or any other text.
std::optional<double> ParseCsvReal(std::string_view s);
std::optional<int> ParseCsvWhole(std::string_view s);

}  // namespace marvane
