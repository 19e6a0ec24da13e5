#include "calibration/calibration_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "calibration/json_text.h"
#include "common/latin1.h"
#include "common/real48.h"
#include "units/value_text.h"

namespace marvane {

namespace {

// The shift is done in std::uintmax_t: 16 << 20 is 16777216 bytes, the limit handed to
// ReadWholeFile.
constexpr std::uintmax_t kMaxCalibrationFileBytes = std::uintmax_t{16} << 20;

// A member that names one of two choices: true when it is absent (target kept) or names
// one of them (target set), false for anything else.
template <typename T>
bool OneOfTwo(const Json* v, std::string_view first, T firstValue, std::string_view second, T secondValue, T& target) {
  if (!v) return true;
  if (!v->is_string()) return false;
  const std::string& word = v->get_ref<const std::string&>();
  if (word != first && word != second) return false;
  target = word == first ? firstValue : secondValue;
  return true;
}

// The two words are the ones Decoder::Run compares with, so a change here needs the same change
// there.
const char* ModelName(CalibrationModel model) { return model == CalibrationModel::Nernst ? "line" : "extended"; }

// A stored path taken from folder, in its normal form. The system reads any run of
// slashes at the start as the one root ("/////" is "/"), which lexically_normal keeps as
// it stands: it becomes one slash, so that the path saves relative and reads back the same.
std::string ResolvedPath(const std::string& stored, const std::filesystem::path& folder) {
  if (folder.empty()) return stored;
  std::string path = (folder / std::filesystem::path(stored)).lexically_normal().string();
  std::size_t slashes = 0;
  while (slashes < path.size() && path[slashes] == '/') ++slashes;
  if (slashes > 1) path.erase(0, slashes - 1);
  return path;
}

// An empty list of peak numbers stands for all peaks, so it is written as the word "all" and not
// as [], which the decoder refuses.
Json PeaksValue(const std::vector<int>& peaks) {
  if (peaks.empty()) return "all";
  Json list = Json::array();
  for (int p : peaks) list.push_back(p);
  return list;
}

// Text and Number expect the caller to have tested the type, as a value of another type makes the
// conversion throw. Text returns a reference into the JSON value, which must outlive its use.
const std::string& Text(const Json& v) { return v.get_ref<const std::string&>(); }
double Number(const Json& v) { return v.get<double>(); }

// --- Reading ---

// The objects of the file and the names each knows.
struct KnownObject {
  JsonPath path;
  const char* where;      // "at the top level", as the refusal says it
  const char* belongsIn;  // "in \"analysis\"", as the refusal of a name misplaced here says it
  std::vector<std::string_view> names;
};

const std::vector<KnownObject>& KnownObjects() {
  static const std::vector<KnownObject> known = {
      {{},
       "at the top level of a calibration file",
       "at the top level",
       {"version", "unit", "model", "baseline", "analysis", "temperature", "charge", "drift", "limits", "entries"}},
      {{"analysis"}, "in \"analysis\"", "in \"analysis\"", {"width", "cutoff", "height", "heights", "threshold_mv"}},
      {{"limits"}, "in \"limits\"", "in \"limits\"", {"recovery", "slope", "carryover"}},
      {{"entries", "[]"}, "in an entry", "in an entry", {"file", "role", "concentration", "name", "peaks"}},
  };
  return known;
}

// A name the calibration file does not know where it stands is refused; one that belongs
// in another of its objects says where. Objects at other places (where a value, not an
// object, belongs) are refused by the reader for their type.
std::string CalibrationNames(const JsonPath& path, const std::string& name) {
  const auto& known = KnownObjects();
  const auto here = std::find_if(known.begin(), known.end(), [&](const KnownObject& o) { return o.path == path; });
  if (here == known.end()) return {};
  if (std::find(here->names.begin(), here->names.end(), name) != here->names.end()) return {};
  std::string message = "\"" + name + "\" is not a key " + here->where;
  for (const KnownObject& other : known) {
    if (std::find(other.names.begin(), other.names.end(), name) != other.names.end()) {
      message += std::string("; it belongs ") + other.belongsIn;
      break;
    }
  }
  return message;
}

class Decoder {
 public:
  explicit Decoder(const std::filesystem::path& folder) : folder_(folder) {}

  bool Run(const Json& root, Calibration& out, std::string& error) {
    Calibration c;
    if (!root.is_object()) return Fail(error, "this is not a calibration file (the text is not a JSON object)");
    const Json* version = JsonMember(root, "version");
    if (!version) return Fail(error, "this is not a calibration file (it has no \"version\")");
    if (!version->is_number() || Number(*version) != kCalibrationFormatVersion) {
      return Fail(error, "the version " + Shown(*version) + " is not known (this program reads version " +
                             std::to_string(kCalibrationFormatVersion) + ")");
    }
    if (const Json* unit = JsonMember(root, "unit")) {
      if (!unit->is_string()) return Fail(error, "\"unit\" must be a text");
      c.concentrationUnit = Text(*unit);
    }
    if (!OneOfTwo(JsonMember(root, "model"), "line", CalibrationModel::Nernst, "extended", CalibrationModel::Extended,
                  c.model)) {
      return Fail(error, "\"model\" must be \"line\" or \"extended\"");
    }
    if (const Json* baseline = JsonMember(root, "baseline")) {
      if (!baseline->is_number()) return Fail(error, "\"baseline\" must be a number (mV)");
      c.baselineHeight = Number(*baseline);
    }
    if (const Json* analysis = JsonMember(root, "analysis")) {
      if (!Analysis(*analysis, c.analysis, error)) return false;
    }
    if (const Json* temperature = JsonMember(root, "temperature")) {
      if (!temperature->is_number() || !TemperatureValid(Number(*temperature))) {
        return Fail(error, "\"temperature\" must be a number of degrees Celsius from -50 to 150");
      }
      c.temperature = Number(*temperature);
    }
    if (const Json* charge = JsonMember(root, "charge")) {
      if (!charge->is_number() || !ChargeValid(Number(*charge))) {
        return Fail(error, "\"charge\" must be a whole number from -4 to 4 other than 0");
      }
      c.charge = static_cast<int>(Number(*charge));
    }
    if (!OneOfTwo(JsonMember(root, "drift"), "none", DriftCorrection::None, "checks", DriftCorrection::Checks,
                  c.drift)) {
      return Fail(error, "\"drift\" must be \"none\" or \"checks\"");
    }
    if (const Json* limits = JsonMember(root, "limits")) {
      if (!Limits(*limits, c, error)) return false;
    }
    const Json* entries = JsonMember(root, "entries");
    if (!entries) return Fail(error, "the calibration has no \"entries\"");
    if (!entries->is_array()) return Fail(error, "\"entries\" must be a list");
    for (std::size_t i = 0; i < entries->size(); ++i) {
      CalibrationEntry entry;
      if (!Entry((*entries)[i], i, entry, error)) return false;
      c.entries.push_back(std::move(entry));
    }
    out = std::move(c);
    return true;
  }

 private:
  // Returns false so that a caller can set the message and leave in one statement. The messages
  // carry no full stop, since LoadCalibration adds one.
  static bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
  }

  // The last word is chosen to fit the sentences around it: a null concentration reads "needs a
  // concentration above 0, not given".
  static std::string Shown(const Json& v) {
    if (v.is_number()) return ShortestNumberText(Number(v));
    if (v.is_string()) return "\"" + Text(v) + "\"";
    return "given";
  }

  // A width or cut-off level: a number above 0 once held as the Real48 the settings keep.
  static bool ReportValue(const Json* v, double& target) {
    if (!v) return true;
    if (!v->is_number()) return false;
    const std::optional<double> held = AnalysisValue(Number(*v));
    if (!held) return false;
    target = *held;
    return true;
  }

  static bool Limits(const Json& v, Calibration& c, std::string& error) {
    if (!v.is_object()) return Fail(error, "\"limits\" must be an object");
    if (const Json* recovery = JsonMember(v, "recovery")) {
      if (!recovery->is_number() || !LimitPercentValid(Number(*recovery))) {
        return Fail(error, "the limit \"recovery\" must be a percentage above 0 and below 100");
      }
      c.checkLimitPercent = Number(*recovery);
    }
    if (const Json* carryOver = JsonMember(v, "carryover")) {
      if (!carryOver->is_number() || !LimitPercentValid(Number(*carryOver))) {
        return Fail(error, "the limit \"carryover\" must be a percentage above 0 and below 100");
      }
      c.carryOverLimitPercent = Number(*carryOver);
    }
    if (const Json* slope = JsonMember(v, "slope")) {
      if (!slope->is_array() || slope->size() != 2 || !(*slope)[0].is_number() || !(*slope)[1].is_number() ||
          !SlopeLimitsValid(Number((*slope)[0]), Number((*slope)[1]))) {
        return Fail(error, "the limit \"slope\" must be two percentages [low, high] with 0 < low < high");
      }
      c.slopeLowPercent = Number((*slope)[0]);
      c.slopeHighPercent = Number((*slope)[1]);
    }
    return true;
  }

  static bool Analysis(const Json& v, PeakHeightAnalysis& analysis, std::string& error) {
    if (!v.is_object()) return Fail(error, "\"analysis\" must be an object");
    if (!ReportValue(JsonMember(v, "width"), analysis.peakWidth)) {
      return Fail(error, "the analysis \"width\" must be a number of seconds above 0");
    }
    if (!ReportValue(JsonMember(v, "cutoff"), analysis.cutOffLevel)) {
      return Fail(error, "the analysis \"cutoff\" must be a percentage above 0");
    }
    if (!OneOfTwo(JsonMember(v, "height"), "maximum", false, "calculated", true, analysis.calculatedHeight)) {
      return Fail(error, "the analysis \"height\" must be \"maximum\" or \"calculated\"");
    }
    if (const Json* heights = JsonMember(v, "heights")) {
      const std::optional<HeightRule> rule = heights->is_string() ? HeightRuleOf(Text(*heights)) : std::nullopt;
      if (!rule) return Fail(error, "the analysis \"heights\" must be \"zero\", \"baseline\" or \"activity\"");
      analysis.heights = *rule;
    }
    if (const Json* threshold = JsonMember(v, "threshold_mv")) {
      if (!threshold->is_number() || !ThresholdValid(Number(*threshold))) {
        return Fail(error, "the analysis \"threshold_mv\" must be a number of mV above 0 and below 10000");
      }
      analysis.thresholdMv = Number(*threshold);
    }
    return true;
  }

  bool Entry(const Json& v, std::size_t index, CalibrationEntry& entry, std::string& error) const {
    const std::string number = "Entry " + std::to_string(index + 1);
    if (!v.is_object()) return Fail(error, number + " is not an object");
    const Json* file = JsonMember(v, "file");
    if (!file || !file->is_string() || Text(*file).empty()) {
      return Fail(error, number + " has no \"file\" (the data file's name)");
    }
    entry.filePath = ResolvedPath(Text(*file), folder_);
    const std::string label = EntryLabel(index, entry);
    const Json* role = JsonMember(v, "role");
    const std::optional<CalibrationRole> known = role && role->is_string() ? RoleOf(Text(*role)) : std::nullopt;
    if (!known) return Fail(error, label + ": \"role\" must be \"standard\", \"sample\", \"check\" or \"blank\"");
    entry.role = *known;
    const std::string roleName = RoleName(entry.role);
    if (HasConcentration(entry.role)) {
      const Json* c = JsonMember(v, "concentration");
      if (!c) return Fail(error, label + ": the " + roleName + " has no concentration");
      if (!c->is_number() || !(Number(*c) > 0)) {
        return Fail(error, label + ": a " + roleName + " needs a concentration above 0, not " + Shown(*c));
      }
      entry.concentration = Number(*c);
    }
    if (HasName(entry.role)) {
      if (const Json* name = JsonMember(v, "name")) {
        if (!name->is_string()) return Fail(error, label + ": the " + roleName + "'s \"name\" must be a text");
        entry.sampleName = Text(*name);
      }
    }
    const Json* peaks = JsonMember(v, "peaks");
    if (!peaks || (peaks->is_string() && Text(*peaks) == "all")) return true;
    const std::string what =
        label + ": \"peaks\" must be \"all\" or a list of peak numbers from 1 to " + std::to_string(kMaxPeakNumber);
    if (!peaks->is_array() || peaks->empty()) return Fail(error, what);
    std::set<int> seen;
    for (const Json& p : *peaks) {
      if (!p.is_number() || Number(p) < 1 || Number(p) > kMaxPeakNumber || Number(p) != std::floor(Number(p))) {
        return Fail(error, what);
      }
      const int peak = static_cast<int>(Number(p));
      if (!seen.insert(peak).second)
        return Fail(error, label + ": the peak " + std::to_string(peak) + " is given twice");
      entry.peakNumbers.push_back(peak);
    }
    return true;
  }

  // Held by reference: the folder must outlive the decoder, which DecodeCalibration ensures by
  // using it within one statement.
  const std::filesystem::path& folder_;
};

}  // namespace

// Purely lexical, like ResolvedPath. With the folder /data/cal, /data/cal/std1.wvd becomes
// "std1.wvd" and /data/runs/s1.wvd becomes "../runs/s1.wvd".
std::string StoredDataPath(const std::string& filePath, const std::filesystem::path& folder) {
  if (folder.empty()) return filePath;
  const std::filesystem::path path(filePath);
  if (path.is_absolute() != folder.is_absolute()) return filePath;
  const std::filesystem::path relative = path.lexically_relative(folder);
  // No relative form exists between different roots, such as two Windows drives, and the result is
  // then empty. Otherwise the relative path is joined to the folder again and used only if it
  // leads back to the same place.
  if (relative.empty() || (folder / relative).lexically_normal() != path.lexically_normal()) return filePath;
  // Forward slashes on every platform keep the stored name readable when the folder moves to
  // another system.
  return relative.generic_string();
}

std::string EncodeCalibration(const Calibration& calibration, const std::filesystem::path& folder) {
  Json root = Json::object();
  root["version"] = kCalibrationFormatVersion;
  root["unit"] = calibration.concentrationUnit;
  root["model"] = ModelName(calibration.model);
  root["baseline"] = calibration.baselineHeight;
  Json analysis = Json::object();
  analysis["width"] = calibration.analysis.peakWidth;
  analysis["cutoff"] = calibration.analysis.cutOffLevel;
  analysis["height"] = calibration.analysis.calculatedHeight ? "calculated" : "maximum";
  // What a file written before these keys means is left out, so that its bytes stay.
  if (calibration.analysis.heights != HeightRule::Zero)
    analysis["heights"] = HeightRuleName(calibration.analysis.heights);
  if (calibration.analysis.thresholdMv > 0) analysis["threshold_mv"] = calibration.analysis.thresholdMv;
  root["analysis"] = std::move(analysis);
  const Calibration defaults;
  if (calibration.temperature != defaults.temperature) root["temperature"] = calibration.temperature;
  if (calibration.charge != defaults.charge) root["charge"] = calibration.charge;
  if (calibration.drift == DriftCorrection::Checks) root["drift"] = "checks";
  if (calibration.checkLimitPercent != defaults.checkLimitPercent ||
      calibration.slopeLowPercent != defaults.slopeLowPercent ||
      calibration.slopeHighPercent != defaults.slopeHighPercent ||
      calibration.carryOverLimitPercent != defaults.carryOverLimitPercent) {
    Json limits = Json::object();
    limits["recovery"] = calibration.checkLimitPercent;
    limits["slope"] = Json::array({calibration.slopeLowPercent, calibration.slopeHighPercent});
    if (calibration.carryOverLimitPercent != defaults.carryOverLimitPercent)
      limits["carryover"] = calibration.carryOverLimitPercent;
    root["limits"] = std::move(limits);
  }
  Json entries = Json::array();
  for (const CalibrationEntry& e : calibration.entries) {
    Json entry = Json::object();
    entry["file"] = StoredDataPath(e.filePath, folder);
    entry["role"] = RoleName(e.role);
    if (HasConcentration(e.role)) entry["concentration"] = e.concentration;
    if (HasName(e.role)) entry["name"] = e.sampleName;
    entry["peaks"] = PeaksValue(e.peakNumbers);
    entries.push_back(std::move(entry));
  }
  root["entries"] = std::move(entries);
  return WriteJsonText(root);
}

std::string CheckCalibrationForSave(const Calibration& calibration) {
  if (!IsValidUtf8(calibration.concentrationUnit)) return "The concentration unit is not UTF-8 text.";
  if (!std::isfinite(calibration.baselineHeight)) return "The baseline is not a number.";
  const PeakHeightAnalysis& a = calibration.analysis;
  if (!AnalysisValue(a.peakWidth) || !AnalysisValue(a.cutOffLevel)) {
    return "The width or the cut-off level of the peak analysis is not a number above 0.";
  }
  if (!(a.thresholdMv == 0 || ThresholdValid(a.thresholdMv))) {
    return "The threshold of the peak analysis is not a number of mV above 0 and below 10000.";
  }
  if (!TemperatureValid(calibration.temperature)) return "The temperature is not from -50 to 150 degrees Celsius.";
  if (!ChargeValid(calibration.charge)) return "The charge number is not a whole number from -4 to 4 other than 0.";
  if (!LimitPercentValid(calibration.checkLimitPercent) || !LimitPercentValid(calibration.carryOverLimitPercent) ||
      !SlopeLimitsValid(calibration.slopeLowPercent, calibration.slopeHighPercent)) {
    return "The limits of the checks or of the slope are not percentages in order.";
  }
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    if (e.filePath.empty()) return label + " has no data file.";
    if (!IsValidUtf8(e.filePath)) return label + ": the data file's name is not UTF-8 text.";
    if (HasConcentration(e.role) && !(e.concentration > 0 && std::isfinite(e.concentration))) {
      return label + ": a " + RoleName(e.role) + " needs a concentration above 0.";
    }
    if (HasName(e.role) && !IsValidUtf8(e.sampleName)) {
      return label + ": the " + RoleName(e.role) + "'s name is not UTF-8 text.";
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
  std::optional<Json> root = ParseJsonText(text, error, CalibrationNames);
  if (!root) return false;
  return Decoder(folder).Run(*root, out, error);
}

FileResult SaveCalibration(const std::filesystem::path& path, const Calibration& calibration) {
  // The check comes before any writing, so an existing file at this path stays as it is when the
  // calibration is refused.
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
  // A view over the bytes without a copy. They have no terminating zero, so the length is passed
  // along, and bytes must stay alive and unchanged while the text is decoded.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string error;
  if (!DecodeCalibration(text, path.parent_path(), load.calibration, error)) {
    load.error = "The calibration file " + path.string() + " cannot be read: " + error + ".";
    return load;
  }
  // Set only after decoding has succeeded; on each earlier return ok is still false and error
  // holds the reason.
  load.ok = true;
  return load;
}

}  // namespace marvane
