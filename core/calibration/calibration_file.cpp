#include "calibration/calibration_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace marvane {

namespace {

constexpr std::uintmax_t kMaxCalibrationFileBytes = std::uintmax_t{16} << 20;

std::string NumberText(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

const char* ModelName(CalibrationModel model) { return model == CalibrationModel::Nernst ? "nernst" : "extended"; }

// Backslash escapes for what a line cannot hold as it is: control characters, the
// backslash itself, and spaces at either end (the loader trims those).
std::string EscapeText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == ' ' && (first == std::string_view::npos || i < first || i > last)) {
      out += "\\s";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

template <typename T, typename Put>
std::string JoinList(const std::vector<T>& values, Put put) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += put(values[i]);
  }
  return out;
}

// --- Reading ---

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::optional<std::string> UnescapeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 's':
        out += ' ';
        break;
      case 'x': {
        if (text.size() - i < 3) return std::nullopt;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<double> ParseNumberField(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Splits "a, b, c" at the commas; an empty text is an empty list.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  if (Trim(text).empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    items.push_back(Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

enum class Section { None, Header, Standard, Sample };

class Decoder {
 public:
  bool Run(std::string_view text, Calibration& out, std::string& error) {
    // Editors on other systems may put a UTF-8 byte order mark first.
    std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (start < text.size() && ok_) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNumber_;
      Line(line);
      start = end + 1;
    }
    if (ok_) FinishSection();
    if (ok_ && !sawHeader_) Fail(0, "this is not a calibration file (no [calibration] section)");
    if (!ok_) {
      error = error_;
      return false;
    }
    out = std::move(result_);
    return true;
  }

 private:
  void Fail(int line, const std::string& message) {
    if (!ok_) return;
    ok_ = false;
    error_ = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
  }

  void Line(std::string_view raw) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '[') {
      FinishSection();
      if (ok_) OpenSection(line);
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail(lineNumber_, "a line must be [section] or key=value");
    const std::string key(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (section_ == Section::None) return Fail(lineNumber_, "\"" + key + "\" stands before any section");
    if (!seenKeys_.insert(key).second) return Fail(lineNumber_, "\"" + key + "\" is given twice in one section");
    if (section_ == Section::Header) return HeaderKey(key, value);
    EntryKey(key, value);
  }

  void OpenSection(std::string_view line) {
    seenKeys_.clear();
    sectionLine_ = lineNumber_;
    if (line == "[calibration]") {
      if (sawHeader_) return Fail(lineNumber_, "[calibration] is given twice");
      sawHeader_ = true;
      section_ = Section::Header;
      return;
    }
    if (!sawHeader_) return Fail(lineNumber_, "the file must begin with the [calibration] section");
    if (line == "[standard]" || line == "[sample]") {
      section_ = line == "[standard]" ? Section::Standard : Section::Sample;
      entry_ = CalibrationEntry{};
      entry_.role = section_ == Section::Standard ? CalibrationRole::Standard : CalibrationRole::Sample;
      return;
    }
    Fail(lineNumber_, "unknown section " + std::string(line));
  }

  void HeaderKey(const std::string& key, std::string_view value) {
    if (key == "version") {
      if (value != std::to_string(kCalibrationFormatVersion)) {
        return Fail(lineNumber_, "version " + std::string(value) + " is not known (this program reads version " +
                                     std::to_string(kCalibrationFormatVersion) + ")");
      }
    } else if (key == "unit") {
      if (!Text(value, result_.concentrationUnit)) return;
    } else if (key == "model") {
      if (value == "nernst") {
        result_.model = CalibrationModel::Nernst;
      } else if (value == "extended") {
        result_.model = CalibrationModel::Extended;
      } else {
        return Fail(lineNumber_, "the model must be nernst or extended");
      }
    } else if (key == "baseline") {
      if (!Number(value, result_.baselineHeight, "the baseline")) return;
    } else {
      return Fail(lineNumber_, "unknown key \"" + key + "\" in [calibration]");
    }
  }

  void EntryKey(const std::string& key, std::string_view value) {
    const bool standard = section_ == Section::Standard;
    if (key == "file") {
      Text(value, entry_.filePath);
    } else if (key == "peaks") {
      Peaks(value);
    } else if (key == "heights") {
      for (std::string_view item : SplitList(value)) {
        const std::optional<double> h = ParseNumberField(item);
        if (!h) return Fail(lineNumber_, "the height \"" + std::string(item) + "\" is not a number");
        entry_.heights.push_back(*h);
      }
    } else if (key == "concentration" && standard) {
      Number(value, entry_.concentration, "the concentration");
    } else if (key == "name" && !standard) {
      Text(value, entry_.sampleName);
    } else {
      Fail(lineNumber_, "unknown key \"" + key + "\" in " + (standard ? "[standard]" : "[sample]"));
    }
  }

  void Peaks(std::string_view value) {
    if (value == "all") return;
    const std::vector<std::string_view> items = SplitList(value);
    if (items.empty()) return Fail(lineNumber_, "peaks must be all or a list of peak numbers");
    for (std::string_view item : items) {
      int number = 0;
      const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), number);
      if (ec != std::errc() || end != item.data() + item.size() || number < 1 || number > kMaxPeakNumber) {
        return Fail(lineNumber_, "the peak number \"" + std::string(item) + "\" is not a number from 1 to " +
                                     std::to_string(kMaxPeakNumber));
      }
      entry_.peakNumbers.push_back(number);
    }
  }

  bool Text(std::string_view value, std::string& target) {
    std::optional<std::string> text = UnescapeText(value);
    if (!text) {
      Fail(lineNumber_, "a backslash stands before something other than \\ n r t s or xHH");
      return false;
    }
    target = std::move(*text);
    return true;
  }

  bool Number(std::string_view value, double& target, const std::string& what) {
    const std::optional<double> number = ParseNumberField(value);
    if (!number) {
      Fail(lineNumber_, what + " \"" + std::string(value) + "\" is not a number");
      return false;
    }
    target = *number;
    return true;
  }

  void FinishSection() {
    if (section_ == Section::Header && seenKeys_.count("version") == 0) {
      return Fail(sectionLine_, "[calibration] has no version");
    }
    if (section_ == Section::Standard || section_ == Section::Sample) {
      if (section_ == Section::Standard && seenKeys_.count("concentration") == 0) {
        return Fail(sectionLine_, "the standard has no concentration");
      }
      if (!entry_.peakNumbers.empty() && entry_.peakNumbers.size() != entry_.heights.size()) {
        return Fail(sectionLine_, std::to_string(entry_.peakNumbers.size()) + " peak numbers but " +
                                      std::to_string(entry_.heights.size()) + " heights");
      }
      result_.entries.push_back(std::move(entry_));
      entry_ = CalibrationEntry{};
    }
    section_ = Section::None;
  }

  Calibration result_{{}, "mol/L", CalibrationModel::Nernst, 0.0};
  CalibrationEntry entry_;
  Section section_ = Section::None;
  std::set<std::string> seenKeys_;
  bool sawHeader_ = false;
  bool ok_ = true;
  int lineNumber_ = 0;
  int sectionLine_ = 0;
  std::string error_;
};

}  // namespace

std::string EncodeCalibration(const Calibration& calibration) {
  std::string out = "# Marvane calibration\n[calibration]\n";
  out += "version=" + std::to_string(kCalibrationFormatVersion) + "\n";
  out += "unit=" + EscapeText(calibration.concentrationUnit) + "\n";
  out += std::string("model=") + ModelName(calibration.model) + "\n";
  out += "baseline=" + NumberText(calibration.baselineHeight) + "\n";
  for (const CalibrationEntry& e : calibration.entries) {
    const bool standard = e.role == CalibrationRole::Standard;
    out += standard ? "\n[standard]\n" : "\n[sample]\n";
    out += "file=" + EscapeText(e.filePath) + "\n";
    out += "peaks=" +
           (e.peakNumbers.empty() ? std::string("all")
                                  : JoinList(e.peakNumbers, [](int n) { return std::to_string(n); })) +
           "\n";
    if (standard) {
      out += "concentration=" + NumberText(e.concentration) + "\n";
    } else {
      out += "name=" + EscapeText(e.sampleName) + "\n";
    }
    out += "heights=" + JoinList(e.heights, NumberText) + "\n";
  }
  return out;
}

std::string CheckCalibrationForSave(const Calibration& calibration) {
  if (!std::isfinite(calibration.baselineHeight)) return "The baseline is not a number.";
  int number = 0;
  for (const CalibrationEntry& e : calibration.entries) {
    const std::string label = "Entry " + std::to_string(++number);
    if (e.role == CalibrationRole::Standard && !std::isfinite(e.concentration)) {
      return label + ": the concentration is not a number.";
    }
    for (double h : e.heights) {
      if (!std::isfinite(h)) return label + ": a peak height is not a number.";
    }
    for (int p : e.peakNumbers) {
      if (p < 1 || p > kMaxPeakNumber) return label + ": the peak number " + std::to_string(p) + " is out of range.";
    }
    if (!e.peakNumbers.empty() && e.peakNumbers.size() != e.heights.size()) {
      return label + ": " + std::to_string(e.peakNumbers.size()) + " peak numbers but " +
             std::to_string(e.heights.size()) + " heights.";
    }
  }
  return {};
}

bool DecodeCalibration(std::string_view text, Calibration& out, std::string& error) {
  return Decoder{}.Run(text, out, error);
}

FileResult SaveCalibration(const std::filesystem::path& path, const Calibration& calibration) {
  if (std::string problem = CheckCalibrationForSave(calibration); !problem.empty()) {
    return FileResult{false, "The calibration cannot be saved to " + path.string() + ": " + problem, problem, 0};
  }
  return WriteFileAtomically(path, EncodeCalibration(calibration));
}

CalibrationLoad LoadCalibration(const std::filesystem::path& path) {
  CalibrationLoad load;
  std::vector<std::uint8_t> bytes;
  if (FileResult read = ReadWholeFile(path, bytes, kMaxCalibrationFileBytes); !read) {
    load.error = read.error;
    return load;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string error;
  if (!DecodeCalibration(text, load.calibration, error)) {
    load.error = "The calibration file " + path.string() + " cannot be read: " + error;
    return load;
  }
  load.ok = true;
  return load;
}

}  // namespace marvane
