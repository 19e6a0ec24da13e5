#pragma once
// One field of a CSV record as RFC 4180 has it: quoted, with its quotes doubled, where it
// holds a comma, a quote or a line end (and, when asked, spaces at either end, which a
// spreadsheet would otherwise trim); as it stands otherwise.

#include <string>
#include <string_view>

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

}  // namespace marvane
