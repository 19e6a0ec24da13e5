#include "common/csv_field.h"

#include <charconv>
#include <cmath>

namespace marvane {

bool ReadCsvRecord(std::string_view text, std::size_t& pos, int& line, std::vector<std::string>& fields,
                   std::string& reason) {
  fields.assign(1, std::string());
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the current field was quoted and has closed
  bool fieldStart = true;
  while (pos < text.size()) {
    const char c = text[pos];
    if (quoted) {
      if (c == '"') {
        if (pos + 1 < text.size() && text[pos + 1] == '"') {
          fields.back() += '"';
          pos += 2;
          continue;
        }
        quoted = false;
        wasQuoted = true;
        ++pos;
        continue;
      }
      if (c == '\n') ++line;
      fields.back() += c;
      ++pos;
      continue;
    }
    if (c == ',') {
      fields.emplace_back();
      wasQuoted = false;
      fieldStart = true;
      ++pos;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r') {
        if (pos + 1 >= text.size() || text[pos + 1] != '\n') {
          reason = "a carriage return that does not end the line";
          return false;
        }
        ++pos;
      }
      ++pos;
      ++line;
      return true;
    }
    if (wasQuoted) {
      reason = "text after the closing quote of field " + std::to_string(fields.size());
      return false;
    }
    if (c == '"') {
      if (!fieldStart) {
        reason = "a quote inside unquoted field " + std::to_string(fields.size());
        return false;
      }
      quoted = true;
      fieldStart = false;
      ++pos;
      continue;
    }
    fieldStart = false;
    fields.back() += c;
    ++pos;
  }
  if (quoted) {
    reason = "a quoted field that is never closed";
    return false;
  }
  return true;
}

std::optional<double> ParseCsvReal(std::string_view s) {
  if (s.empty() || s.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseCsvWhole(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace marvane
