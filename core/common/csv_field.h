#pragma once
// One field of a CSV record as RFC 4180 has it: quoted, with its quotes doubled, where it
// holds a comma, a quote or a line end (and, when asked, spaces at either end, which a
// spreadsheet would otherwise trim); as it stands otherwise.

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
