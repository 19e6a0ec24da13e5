#include "calibration/calibration_file.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "common/json.h"
#include "common/real48.h"

namespace marvane {

namespace {

constexpr std::uintmax_t kMaxCalibrationFileBytes = std::uintmax_t{16} << 20;

const char* ModelName(CalibrationModel model) { return model == CalibrationModel::Nernst ? "line" : "extended"; }

std::string ResolvedPath(const std::string& stored, const std::filesystem::path& folder) {
  if (folder.empty()) return stored;
  return (folder / std::filesystem::path(stored)).lexically_normal().string();
}

JsonValue PeaksValue(const std::vector<int>& peaks) {
  if (peaks.empty()) return JsonValue::String("all");
  JsonValue list = JsonValue::Array();
  for (int p : peaks) list.Append(JsonValue::Number(p));
  return list;
}

// --- Reading ---

class Decoder {
 public:
  explicit Decoder(const std::filesystem::path& folder) : folder_(folder) {}

  bool Run(const JsonValue& root, Calibration& out, std::string& error) {
    Calibration c;
    if (!root.IsObject()) return Fail(error, "this is not a calibration file (the text is not a JSON object)");
    const JsonValue* version = root.Find("version");
    if (!version) return Fail(error, "this is not a calibration file (it has no \"version\")");
    if (!version->IsNumber() || version->number() != kCalibrationFormatVersion) {
      return Fail(error, "the version " + Shown(*version) + " is not known (this program reads version " +
                             std::to_string(kCalibrationFormatVersion) + ")");
    }
    if (const JsonValue* unit = root.Find("unit")) {
      if (!unit->IsString()) return Fail(error, "\"unit\" must be a text");
      c.concentrationUnit = unit->text();
    }
    if (const JsonValue* model = root.Find("model")) {
      if (model->IsString() && model->text() == "line") {
        c.model = CalibrationModel::Nernst;
      } else if (model->IsString() && model->text() == "extended") {
        c.model = CalibrationModel::Extended;
      } else {
        return Fail(error, "\"model\" must be \"line\" or \"extended\"");
      }
    }
    if (const JsonValue* baseline = root.Find("baseline")) {
      if (!baseline->IsNumber()) return Fail(error, "\"baseline\" must be a number (mV)");
      c.baselineHeight = baseline->number();
    }
    if (const JsonValue* analysis = root.Find("analysis")) {
      if (!Analysis(*analysis, c.analysis, error)) return false;
    }
    const JsonValue* entries = root.Find("entries");
    if (!entries) return Fail(error, "the calibration has no \"entries\"");
    if (!entries->IsArray()) return Fail(error, "\"entries\" must be a list");
    for (std::size_t i = 0; i < entries->items().size(); ++i) {
      CalibrationEntry entry;
      if (!Entry(entries->items()[i], i, entry, error)) return false;
      c.entries.push_back(std::move(entry));
    }
    out = std::move(c);
    return true;
  }

 private:
  static bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
  }

  static std::string Shown(const JsonValue& v) {
    if (v.IsNumber()) return ShortestNumberText(v.number());
    if (v.IsString()) return "\"" + v.text() + "\"";
    return "given";
  }

  // A width or cut-off level: a number above 0 once held as the Real48 the settings keep.
  static bool ReportValue(const JsonValue* v, double& target) {
    if (!v) return true;
    if (!v->IsNumber()) return false;
    const std::optional<Real48> held = Real48::FromDouble(v->number());
    if (!held || !(held->ToDouble() > 0)) return false;
    target = held->ToDouble();
    return true;
  }

  static bool Analysis(const JsonValue& v, PeakHeightAnalysis& analysis, std::string& error) {
    if (!v.IsObject()) return Fail(error, "\"analysis\" must be an object");
    if (!ReportValue(v.Find("width"), analysis.peakWidth)) {
      return Fail(error, "the analysis \"width\" must be a number of seconds above 0");
    }
    if (!ReportValue(v.Find("cutoff"), analysis.cutOffLevel)) {
      return Fail(error, "the analysis \"cutoff\" must be a percentage above 0");
    }
    if (const JsonValue* height = v.Find("height")) {
      if (height->IsString() && height->text() == "maximum") {
        analysis.calculatedHeight = false;
      } else if (height->IsString() && height->text() == "calculated") {
        analysis.calculatedHeight = true;
      } else {
        return Fail(error, "the analysis \"height\" must be \"maximum\" or \"calculated\"");
      }
    }
    return true;
  }

  bool Entry(const JsonValue& v, std::size_t index, CalibrationEntry& entry, std::string& error) const {
    const std::string number = "Entry " + std::to_string(index + 1);
    if (!v.IsObject()) return Fail(error, number + " is not an object");
    const JsonValue* file = v.Find("file");
    if (!file || !file->IsString() || file->text().empty()) {
      return Fail(error, number + " has no \"file\" (the data file's name)");
    }
    entry.filePath = ResolvedPath(file->text(), folder_);
    const std::string label = EntryLabel(index, entry);
    const JsonValue* role = v.Find("role");
    if (role && role->IsString() && role->text() == "standard") {
      entry.role = CalibrationRole::Standard;
      const JsonValue* c = v.Find("concentration");
      if (!c) return Fail(error, label + ": the standard has no concentration");
      if (!c->IsNumber() || !(c->number() > 0)) {
        return Fail(error, label + ": a standard needs a concentration above 0, not " + Shown(*c));
      }
      entry.concentration = c->number();
    } else if (role && role->IsString() && role->text() == "sample") {
      entry.role = CalibrationRole::Sample;
      if (const JsonValue* name = v.Find("name")) {
        if (!name->IsString()) return Fail(error, label + ": the sample's \"name\" must be a text");
        entry.sampleName = name->text();
      }
    } else {
      return Fail(error, label + ": \"role\" must be \"standard\" or \"sample\"");
    }
    const JsonValue* peaks = v.Find("peaks");
    if (!peaks || (peaks->IsString() && peaks->text() == "all")) return true;
    const std::string what =
        label + ": \"peaks\" must be \"all\" or a list of peak numbers from 1 to " + std::to_string(kMaxPeakNumber);
    if (!peaks->IsArray() || peaks->items().empty()) return Fail(error, what);
    std::set<int> seen;
    for (const JsonValue& p : peaks->items()) {
      if (!p.IsNumber() || p.number() < 1 || p.number() > kMaxPeakNumber || p.number() != std::floor(p.number())) {
        return Fail(error, what);
      }
      const int peak = static_cast<int>(p.number());
      if (!seen.insert(peak).second)
        return Fail(error, label + ": the peak " + std::to_string(peak) + " is given twice");
      entry.peakNumbers.push_back(peak);
    }
    return true;
  }

  const std::filesystem::path& folder_;
};

}  // namespace

std::string StoredDataPath(const std::string& filePath, const std::filesystem::path& folder) {
  if (folder.empty()) return filePath;
  const std::filesystem::path path(filePath);
  if (path.is_absolute() != folder.is_absolute()) return filePath;
  const std::filesystem::path relative = path.lexically_relative(folder);
  if (relative.empty() || (folder / relative).lexically_normal() != path.lexically_normal()) return filePath;
  return relative.generic_string();
}

std::string EncodeCalibration(const Calibration& calibration, const std::filesystem::path& folder) {
  JsonValue root = JsonValue::Object();
  root.Set("version", JsonValue::Number(kCalibrationFormatVersion));
  root.Set("unit", JsonValue::String(calibration.concentrationUnit));
  root.Set("model", JsonValue::String(ModelName(calibration.model)));
  root.Set("baseline", JsonValue::Number(calibration.baselineHeight));
  JsonValue analysis = JsonValue::Object();
  analysis.Set("width", JsonValue::Number(calibration.analysis.peakWidth));
  analysis.Set("cutoff", JsonValue::Number(calibration.analysis.cutOffLevel));
  analysis.Set("height", JsonValue::String(calibration.analysis.calculatedHeight ? "calculated" : "maximum"));
  root.Set("analysis", std::move(analysis));
  JsonValue entries = JsonValue::Array();
  for (const CalibrationEntry& e : calibration.entries) {
    JsonValue entry = JsonValue::Object();
    entry.Set("file", JsonValue::String(StoredDataPath(e.filePath, folder)));
    if (e.role == CalibrationRole::Standard) {
      entry.Set("role", JsonValue::String("standard"));
      entry.Set("concentration", JsonValue::Number(e.concentration));
    } else {
      entry.Set("role", JsonValue::String("sample"));
      entry.Set("name", JsonValue::String(e.sampleName));
    }
    entry.Set("peaks", PeaksValue(e.peakNumbers));
    entries.Append(std::move(entry));
  }
  root.Set("entries", std::move(entries));
  return WriteJson(root);
}

std::string CheckCalibrationForSave(const Calibration& calibration) {
  if (!IsValidUtf8(calibration.concentrationUnit)) return "The concentration unit is not UTF-8 text.";
  if (!std::isfinite(calibration.baselineHeight)) return "The baseline is not a number.";
  const PeakHeightAnalysis& a = calibration.analysis;
  if (!(a.peakWidth > 0) || !Real48::FromDouble(a.peakWidth) || !(a.cutOffLevel > 0) ||
      !Real48::FromDouble(a.cutOffLevel)) {
    return "The width or the cut-off level of the peak analysis is not a number above 0.";
  }
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    if (e.filePath.empty()) return label + " has no data file.";
    if (!IsValidUtf8(e.filePath)) return label + ": the data file's name is not UTF-8 text.";
    if (e.role == CalibrationRole::Standard && !(e.concentration > 0 && std::isfinite(e.concentration))) {
      return label + ": a standard needs a concentration above 0.";
    }
    if (e.role == CalibrationRole::Sample && !IsValidUtf8(e.sampleName)) {
      return label + ": the sample's name is not UTF-8 text.";
    }
    std::set<int> seen;
    for (int p : e.peakNumbers) {
      if (p < 1 || p > kMaxPeakNumber) return label + ": the peak number " + std::to_string(p) + " is out of range.";
      if (!seen.insert(p).second) return label + ": the peak " + std::to_string(p) + " is given twice.";
    }
  }
  return {};
}

bool DecodeCalibration(std::string_view text, const std::filesystem::path& folder, Calibration& out,
                       std::string& error) {
  std::optional<JsonValue> root = ParseJson(text, error);
  if (!root) return false;
  return Decoder(folder).Run(*root, out, error);
}

FileResult SaveCalibration(const std::filesystem::path& path, const Calibration& calibration) {
  if (std::string problem = CheckCalibrationForSave(calibration); !problem.empty()) {
    return FileResult{false, "The calibration cannot be saved to " + path.string() + ": " + problem, problem, 0};
  }
  return WriteFileAtomically(path, EncodeCalibration(calibration, path.parent_path()));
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
  if (!DecodeCalibration(text, path.parent_path(), load.calibration, error)) {
    load.error = "The calibration file " + path.string() + " cannot be read: " + error + ".";
    return load;
  }
  load.ok = true;
  return load;
}

}  // namespace marvane
