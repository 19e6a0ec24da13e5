#include "common/conf_file.h"

#include <cstdlib>
#include <system_error>

#include "common/atomic_file.h"
#include "common/user_folders.h"

namespace marvane {

namespace {

constexpr std::uintmax_t kMaxConfBytes = 1 << 20;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

ConfSection Refused(std::size_t line, const std::string& reason) {
  ConfSection refused;
  refused.ok = false;
  refused.error = "Line " + std::to_string(line) + ": " + reason;
  return refused;
}

}  // namespace

std::optional<std::string> ConfSection::Value(std::string_view name) const {
  for (const auto& [key, value] : values)
    if (key == name) return value;
  return std::nullopt;
}

std::filesystem::path UserConfFile() {
  const std::filesystem::path folder = UserConfigFolder();
  return folder.empty() ? folder : folder / kConfFileName;
}

ConfSection ParseConfSection(std::string_view text, std::string_view section) {
  ConfSection out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Every name of every section, so that one given twice is refused wherever it stands.
  std::vector<std::pair<std::string, std::string>> seen;
  std::string current;
  bool inSection = false;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || Trimmed(line.substr(1, line.size() - 2)).empty())
        return Refused(number, "a section line is \"[name]\"");
      current = std::string(Trimmed(line.substr(1, line.size() - 2)));
      inSection = true;
      if (current == section) out.present = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Refused(number, "a setting is \"name = value\"");
    const std::string name(Trimmed(line.substr(0, equals)));
    if (name.empty()) return Refused(number, "a setting is \"name = value\"");
    if (!inSection) return Refused(number, name + " stands before the first [section]");
    for (const auto& [s, n] : seen)
      if (s == current && n == name) return Refused(number, name + " is set twice in [" + current + "]");
    seen.emplace_back(current, name);
    if (current == section) out.values.emplace_back(name, std::string(Trimmed(line.substr(equals + 1))));
  }
  return out;
}

ConfSection ReadConfSection(const std::filesystem::path& file, std::string_view section) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) return {};
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(file, bytes, kMaxConfBytes); !read) {
    ConfSection refused;
    refused.ok = false;
    refused.error = read.error;
    refused.file = file;
    return refused;
  }
  ConfSection out =
      ParseConfSection(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), section);
  out.file = file;
  if (!out) out.error = file.string() + ": " + out.error;
  return out;
}

ConfSection ReadConfSection(const std::filesystem::path& userFile, const std::filesystem::path& systemFile,
                            std::string_view section) {
  if (!userFile.empty()) {
    ConfSection user = ReadConfSection(userFile, section);
    if (!user || user.present) return user;
  }
  return ReadConfSection(systemFile, section);
}

ConfSection ReadConfSection(std::string_view section) {
  return ReadConfSection(UserConfFile(), kSystemConfFile, section);
}

std::string UnknownConfName(const ConfSection& read, std::string_view section,
                            std::initializer_list<std::string_view> known) {
  for (const auto& [name, value] : read.values) {
    bool found = false;
    for (std::string_view k : known) found = found || k == name;
    if (found) continue;
    std::string names;
    for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
    return read.file.string() + ": [" + std::string(section) + "] has no setting \"" + name + "\"; it knows " + names;
  }
  return "";
}

}  // namespace marvane
