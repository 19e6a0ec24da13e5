#include "drivers/shared/settings_lines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace marvane {

namespace {

// The shortest text that reads back as value (0.1, 1000, 1e-05).
std::string Shortest(double value) {
  std::ostringstream out;
  // Fifteen digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001.
  out.precision(15);
  out << value;
  return out.str();
}

}  // namespace

std::string_view TrimSettingsText(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string LowerSettingsText(std::string_view s) {
  std::string out(s);
  // tolower is undefined for a negative char other than EOF, hence the unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

void ForEachSettingsLine(std::string_view text, const std::function<void(const SettingsLine&)>& each) {
  SettingsLine line;
  std::map<std::pair<std::string, std::string>, std::size_t> firstLines;  // by section and key
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line.number;
    // A comment runs from ; or # to the end of the line.
    const std::string_view content = TrimSettingsText(raw.substr(0, raw.find_first_of(";#")));
    if (content.empty()) continue;
    line.key.clear();
    line.firstLine = 0;
    if (content.front() == '[') {
      if (content.back() != ']') {
        line.kind = SettingsLine::Kind::Malformed;
        line.value = content;
      } else {
        line.kind = SettingsLine::Kind::Section;
        line.section = LowerSettingsText(TrimSettingsText(content.substr(1, content.size() - 2)));
        line.value = {};
      }
    } else if (const std::size_t equals = content.find('='); equals == std::string_view::npos) {
      line.kind = SettingsLine::Kind::Malformed;
      line.value = content;
    } else {
      line.kind = SettingsLine::Kind::Entry;
      line.key = LowerSettingsText(TrimSettingsText(content.substr(0, equals)));
      line.value = TrimSettingsText(content.substr(equals + 1));
      const auto [first, fresh] = firstLines.try_emplace({line.section, line.key}, line.number);
      if (!fresh) line.firstLine = first->second;
    }
    each(line);
  }
}

std::optional<double> SettingsNumber(std::string_view text, std::string& reason) {
  reason.clear();
  if (text.empty()) {
    reason = "a number is missing";
    return std::nullopt;
  }
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) {
    // from_chars accepts "inf" and "nan", so they have to be refused here.
    if (std::isfinite(value)) return value;
    reason = "not a finite number";
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    reason = "a number too large or too small to hold";
    return std::nullopt;
  }
  // This second try only chooses the reason: "1,5" becomes "1.5", which reads whole, so the comma
  // is blamed; "1,2,3" becomes "1.2.3", which does not.
  std::string pointed(digits);
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  double ignored = 0.0;
  const auto comma = std::from_chars(pointed.data(), pointed.data() + pointed.size(), ignored);
  if (pointed != digits && comma.ec == std::errc() && comma.ptr == pointed.data() + pointed.size())
    reason = "a number is written with a decimal point, not a comma";
  else
    reason = "not a number";
  return std::nullopt;
}

std::optional<double> SettingsNumberIn(std::string_view text, double low, double high, bool lowIncluded, bool whole,
                                       std::string& reason) {
  const std::optional<double> value = SettingsNumber(text, reason);
  if (!value) return std::nullopt;
  // high itself is allowed, low only with lowIncluded: for 0 and 10 without it, 0 is refused as
  // "not above 0 up to 10".
  const bool aboveLow = lowIncluded ? *value >= low : *value > low;
  if (!aboveLow || *value > high) {
    reason = (lowIncluded ? "not from " : "not above ") + Shortest(low) + (lowIncluded ? " to " : " up to ") +
             Shortest(high);
    return std::nullopt;
  }
  if (whole && *value != std::floor(*value)) {
    reason = "not a whole number";
    return std::nullopt;
  }
  return value;
}

std::string RepeatedKeyReason(const SettingsLine& line) {
  const std::string section = line.section.empty() ? std::string() : " in [" + line.section + "]";
  return "the key is given twice" + section + ", first on line " + std::to_string(line.firstLine) +
         "; this later line is used";
}

void SettingsFaults::Add(std::size_t line, std::string key, std::string_view value, std::string reason) {
  if (first_) {
    // Later faults are only counted: after three calls the first is kept, with more at 2.
    ++first_->more;
    return;
  }
  first_ = SettingsComplaint{line, std::move(key), std::string(value), std::move(reason), 0};
}

}  // namespace marvane
