#pragma once
// What the drivers' settings files ("rtqdev.ini") share: INI text of "[section]" and
// "key = value" lines with comments after ; or #, CR LF or LF line ends, and the checks
// of a value with the words that say why it cannot be used.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "device/settings_complaint.h"

namespace marvane {

struct SettingsLine {
  enum class Kind { Section, Entry, Malformed };
  Kind kind = Kind::Entry;
  std::size_t number = 0;  // 1 for the first line
  std::string section;     // lower case; the new one for a Section line
  std::string key;         // lower case
  std::string_view value;  // trimmed; the whole line for a Malformed one
  // For an Entry whose key its section has had before (a section may stand twice): the
  // line of the key's first entry; 0 for a key's first entry.
  std::size_t firstLine = 0;
};

// Calls each for every line that is not blank or a comment, in order.
void ForEachSettingsLine(std::string_view text, const std::function<void(const SettingsLine&)>& each);

// Why an Entry whose key was given before is told: the earlier line, and that this
// line's value is the one used (the last one given stands, as it always has).
std::string RepeatedKeyReason(const SettingsLine& line);

std::string_view TrimSettingsText(std::string_view text);
std::string LowerSettingsText(std::string_view text);

// The number text holds (a leading + allowed), or nullopt with why not in reason: a
// decimal comma is named as such, never read as a default.
std::optional<double> SettingsNumber(std::string_view text, std::string& reason);
// The same, also between low and high (low itself only when lowIncluded) and, when whole,
// a whole number.
std::optional<double> SettingsNumberIn(std::string_view text, double low, double high, bool lowIncluded, bool whole,
                                       std::string& reason);

// Collects the faults of one reading: the first one whole, and how many followed it.
class SettingsFaults {
 public:
  void Add(std::size_t line, std::string key, std::string_view value, std::string reason);
  const std::optional<SettingsComplaint>& First() const { return first_; }

 private:
  std::optional<SettingsComplaint> first_;
};

}  // namespace marvane
