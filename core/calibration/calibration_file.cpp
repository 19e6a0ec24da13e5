/*
 * Turns a calibration into JSON text and back, and saves or loads that text as a file. Saving
 * first checks the calibration, then encodes it and hands the text to the atomic writer, so a
 * refused calibration never reaches the disk. Loading reads a limited number of bytes, parses
 * them, and lets a decoder build a fresh calibration that replaces the caller's only once every
 * field has passed. Both directions take the folder from the calibration file's own path, because
 * relative data file names are written and resolved against it. The words and limits used in
 * writing, checking and decoding have to stay in step, or a saved file would not load again.
 */
#include "calibration/calibration_file.h"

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

// The two words are the ones Decoder::Run compares with, so a change here needs the same change
// there.
const char* ModelName(CalibrationModel model) { return model == CalibrationModel::Nernst ? "line" : "extended"; }

// Works on the text of the path alone, without touching the disk. With the folder /data/cal,
// "../runs/s1.wvd" becomes /data/runs/s1.wvd; an absolute stored path replaces the folder when
// joined, so it survives as an absolute path.
std::string ResolvedPath(const std::string& stored, const std::filesystem::path& folder) {
  if (folder.empty()) return stored;
  return (folder / std::filesystem::path(stored)).lexically_normal().string();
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

class Decoder {
 public:
  explicit Decoder(const std::filesystem::path& folder) : folder_(folder) {}

  // Everything is gathered in a local calibration and moved to out as the last step, so a failure
  // at any point leaves out untouched. Optional fields that are missing keep the defaults of
  // Calibration.
  bool Run(const Json& root, Calibration& out, std::string& error) {
    Calibration c;
    if (!root.is_object()) return Fail(error, "this is not a calibration file (the text is not a JSON object)");
    const Json* version = JsonMember(root, "version");
    if (!version) return Fail(error, "this is not a calibration file (it has no \"version\")");
    // The type test comes first because Number would throw on a text such as "1". The comparison
    // is between numbers, so 1.0 is accepted as version 1.
    if (!version->is_number() || Number(*version) != kCalibrationFormatVersion) {
      return Fail(error, "the version " + Shown(*version) + " is not known (this program reads version " +
                             std::to_string(kCalibrationFormatVersion) + ")");
    }
    if (const Json* unit = JsonMember(root, "unit")) {
      if (!unit->is_string()) return Fail(error, "\"unit\" must be a text");
      c.concentrationUnit = Text(*unit);
    }
    if (const Json* model = JsonMember(root, "model")) {
      if (model->is_string() && Text(*model) == "line") {
        c.model = CalibrationModel::Nernst;
      } else if (model->is_string() && Text(*model) == "extended") {
        c.model = CalibrationModel::Extended;
      } else {
        return Fail(error, "\"model\" must be \"line\" or \"extended\"");
      }
    }
    if (const Json* baseline = JsonMember(root, "baseline")) {
      if (!baseline->is_number()) return Fail(error, "\"baseline\" must be a number (mV)");
      c.baselineHeight = Number(*baseline);
    }
    if (const Json* analysis = JsonMember(root, "analysis")) {
      if (!Analysis(*analysis, c.analysis, error)) return false;
    }
    const Json* entries = JsonMember(root, "entries");
    if (!entries) return Fail(error, "the calibration has no \"entries\"");
    if (!entries->is_array()) return Fail(error, "\"entries\" must be a list");
    // Stops at the first entry that fails, so the error names that one. An empty list is accepted.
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
    // A missing field counts as success and leaves the target at its default.
    if (!v) return true;
    if (!v->is_number()) return false;
    const std::optional<Real48> held = Real48::FromDouble(Number(*v));
    // The test is made on the held value, not on the number in the text, because rounding to
    // Real48 may change it. The target receives that rounded value too.
    if (!held || !(held->ToDouble() > 0)) return false;
    target = held->ToDouble();
    return true;
  }

  // May have changed some fields before it fails; that does no harm because Run passes the
  // analysis of its local calibration.
  static bool Analysis(const Json& v, PeakHeightAnalysis& analysis, std::string& error) {
    if (!v.is_object()) return Fail(error, "\"analysis\" must be an object");
    if (!ReportValue(JsonMember(v, "width"), analysis.peakWidth)) {
      return Fail(error, "the analysis \"width\" must be a number of seconds above 0");
    }
    if (!ReportValue(JsonMember(v, "cutoff"), analysis.cutOffLevel)) {
      return Fail(error, "the analysis \"cutoff\" must be a percentage above 0");
    }
    if (const Json* height = JsonMember(v, "height")) {
      if (height->is_string() && Text(*height) == "maximum") {
        analysis.calculatedHeight = false;
      } else if (height->is_string() && Text(*height) == "calculated") {
        analysis.calculatedHeight = true;
      } else {
        return Fail(error, "the analysis \"height\" must be \"maximum\" or \"calculated\"");
      }
    }
    return true;
  }

  bool Entry(const Json& v, std::size_t index, CalibrationEntry& entry, std::string& error) const {
    // Entries are counted from 1 in messages, so index 0 is "Entry 1". This plain form serves
    // until the file name is known and EntryLabel can be given the entry.
    const std::string number = "Entry " + std::to_string(index + 1);
    if (!v.is_object()) return Fail(error, number + " is not an object");
    const Json* file = JsonMember(v, "file");
    if (!file || !file->is_string() || Text(*file).empty()) {
      return Fail(error, number + " has no \"file\" (the data file's name)");
    }
    entry.filePath = ResolvedPath(Text(*file), folder_);
    const std::string label = EntryLabel(index, entry);
    const Json* role = JsonMember(v, "role");
    if (role && role->is_string() && Text(*role) == "standard") {
      entry.role = CalibrationRole::Standard;
      const Json* c = JsonMember(v, "concentration");
      if (!c) return Fail(error, label + ": the standard has no concentration");
      if (!c->is_number() || !(Number(*c) > 0)) {
        return Fail(error, label + ": a standard needs a concentration above 0, not " + Shown(*c));
      }
      entry.concentration = Number(*c);
    } else if (role && role->is_string() && Text(*role) == "sample") {
      entry.role = CalibrationRole::Sample;
      if (const Json* name = JsonMember(v, "name")) {
        if (!name->is_string()) return Fail(error, label + ": the sample's \"name\" must be a text");
        entry.sampleName = Text(*name);
      }
    } else {
      return Fail(error, label + ": \"role\" must be \"standard\" or \"sample\"");
    }
    const Json* peaks = JsonMember(v, "peaks");
    // A missing "peaks" means the same as "all": peakNumbers stays empty.
    if (!peaks || (peaks->is_string() && Text(*peaks) == "all")) return true;
    const std::string what =
        label + ": \"peaks\" must be \"all\" or a list of peak numbers from 1 to " + std::to_string(kMaxPeakNumber);
    // An empty list is refused rather than stored, as an empty peakNumbers would select all peaks.
    if (!peaks->is_array() || peaks->empty()) return Fail(error, what);
    std::set<int> seen;
    for (const Json& p : *peaks) {
      // The range is tested before the cast to int below, which would be undefined for a number
      // too large for int. Comparing with floor lets 2.0 pass as 2 and refuses 2.5.
      if (!p.is_number() || Number(p) < 1 || Number(p) > kMaxPeakNumber || Number(p) != std::floor(Number(p))) {
        return Fail(error, what);
      }
      const int peak = static_cast<int>(Number(p));
      // The set only finds repeats, so [3, 1, 3] fails at the second 3; the numbers themselves are
      // kept in the order of the file.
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
  root["analysis"] = std::move(analysis);
  Json entries = Json::array();
  for (const CalibrationEntry& e : calibration.entries) {
    Json entry = Json::object();
    entry["file"] = StoredDataPath(e.filePath, folder);
    if (e.role == CalibrationRole::Standard) {
      entry["role"] = "standard";
      entry["concentration"] = e.concentration;
    } else {
      entry["role"] = "sample";
      entry["name"] = e.sampleName;
    }
    entry["peaks"] = PeaksValue(e.peakNumbers);
    entries.push_back(std::move(entry));
  }
  root["entries"] = std::move(entries);
  return WriteJsonText(root);
}

// Returns the first problem found, as a full sentence, so the order of the tests decides which one
// the user sees.
std::string CheckCalibrationForSave(const Calibration& calibration) {
  if (!IsValidUtf8(calibration.concentrationUnit)) return "The concentration unit is not UTF-8 text.";
  // JSON has no way to write NaN or infinity as a number.
  if (!std::isfinite(calibration.baselineHeight)) return "The baseline is not a number.";
  const PeakHeightAnalysis& a = calibration.analysis;
  // Written as !(x > 0) so that NaN, which fails every comparison, is refused along with zero and
  // negative values.
  if (!(a.peakWidth > 0) || !Real48::FromDouble(a.peakWidth) || !(a.cutOffLevel > 0) ||
      !Real48::FromDouble(a.cutOffLevel)) {
    return "The width or the cut-off level of the peak analysis is not a number above 0.";
  }
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    if (e.filePath.empty()) return label + " has no data file.";
    if (!IsValidUtf8(e.filePath)) return label + ": the data file's name is not UTF-8 text.";
    // NaN fails the first comparison and infinity the second test.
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
  // The parsed tree has to live until Run returns, since the decoder works on references into it.
  std::optional<Json> root = ParseJsonText(text, error);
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
