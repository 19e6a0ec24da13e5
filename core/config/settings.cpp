#include "config/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/file_names.h"

namespace marvane {

namespace {

// Dereferences the result unchecked, so v must be a number within the Real48 range; the callers
// here pass constants.
Real48 R48(double v) { return *Real48::FromDouble(v); }

template <typename T>
T FromBytes(const std::uint8_t* bytes) {
  T value;
  std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
  return value;
}

}  // namespace

// One run of the default valve program (three cycles of 30 s) on the time axis; the
// potential axis holds a 1e-2 mol/L standard's peak of some 235 mV above a carrier near
// 0 mV, and at the report's cut-off of 10 % finds peaks above 36 mV (a 5e-6 mol/L one).
MethodRecord DefaultMethodRecord() {
  MethodRecord m{};
  m.timeMinText.set("0");
  m.timeMaxText.set("100 s");
  m.potentialMinText.set("-100");
  m.potentialMaxText.set("300 mV");
  m.potentialShift = Real48{};
  m.damping.set(0);
  m.period = R48(1.0);
  m.valveProgram = DefaultValveProgram();
  return m;
}

DisplaySettings DefaultDisplaySettings() {
  DisplaySettings d{};
  d.stopIfMaxTime = 1;
  d.usingValves = 1;
  d.graphStyle.markStyle.set(PS_DOT);
  d.graphStyle.axisParts.set(10);
  d.graphStyle.lineColor = COLORREF::Rgb(255, 0, 0);
  d.graphStyle.markColor = COLORREF::Rgb(128, 128, 128);
  d.graphStyle.backgroundColor = COLORREF::Rgb(255, 255, 255);
  for (auto& c : d.graphStyle.customColors) c = COLORREF::Rgb(255, 255, 255);
  d.frameWidth = R48(16.0);
  d.frameHeight = R48(24.0);
  d.leftMargin = R48(2.0);
  d.topMargin = R48(1.0);
  d.printFont.lfHeight.set(12);
  d.printFont.lfOutPrecision = 3;
  d.printFont.lfClipPrecision = 2;
  d.printFont.lfQuality = 2;
  d.printFont.lfFaceName.set("Times New Roman");
  d.printTextColor = COLORREF::Rgb(0, 0, 0);
  d.printLineColor = COLORREF::Rgb(0, 0, 0);
  d.peakWidth = R48(10.0);
  d.cutOffLevel = R48(10.0);
  d.peakHeightMethod.set(static_cast<std::int16_t>(kPeakHeightMaximum));
  return d;
}

SettingsFile DefaultSettingsFile() {
  SettingsFile f{};
  const MethodRecord method = DefaultMethodRecord();
  // Unused slots get the default method too, because SettingsDifferFromFile compares whole images
  // and would see a difference in them as well.
  for (auto& r : f.table.records) r = method;
  f.table.methodNames[0].set("Standard");
  f.table.methodCount = 0;
  f.table.currentMethod = 0;
  f.display = DefaultDisplaySettings();
  return f;
}

bool DecodeSettings(std::span<const std::uint8_t> bytes, SettingsFile& image, std::string& reason) {
  if (bytes.size() < sizeof(SettingsFile)) {
    reason = "it holds " + std::to_string(bytes.size()) + " bytes, fewer than the " +
             std::to_string(sizeof(SettingsFile)) + " of one record.";
    return false;
  }
  const SettingsFile decoded = FromBytes<SettingsFile>(bytes.data());
  // Both are unsigned bytes, so an upper bound is enough. A current method above the count passes,
  // as with count 2 and current 5; CheckSettingsRanges allows for that.
  if (decoded.table.methodCount > kMaxMethodCount || decoded.table.currentMethod > kMaxMethodCount) {
    reason = "its method count (" + std::to_string(decoded.table.methodCount) + ") or current method (" +
             std::to_string(decoded.table.currentMethod) + ") lies outside 0 to 9.";
    return false;
  }
  image = decoded;
  return true;
}

namespace {

// The first record of a settings file, decoded. A failure to read keeps the system's
// reason and error code; a file that does not decode says it is damaged.
FileResult ReadFirstRecord(const std::filesystem::path& path, SettingsFile& image, bool& readFailed) {
  std::vector<std::uint8_t> bytes;
  // Only the first record is read: a longer file of any length is used by its first record.
  readFailed = false;
  if (FileResult read = ReadFileStart(path, bytes, sizeof(SettingsFile)); !read) {
    readFailed = true;
    return read;
  }
  std::string reason;
  if (!DecodeSettings(bytes, image, reason))
    return {false, "The settings file " + path.string() + " is damaged: " + reason, reason, 0};
  return {};
}

}  // namespace

// Unlike LoadSettings this does no range check, so image may hold a period or damping the dialogs
// would refuse.
FileResult ReadSettingsFile(const std::filesystem::path& path, SettingsFile& image) {
  bool readFailed = false;
  return ReadFirstRecord(path, image, readFailed);
}

namespace {

std::string ValueText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string MethodLabel(const SettingsFile& image, int slot) {
  return "Method " + std::to_string(slot) + " (" + image.table.methodNames[static_cast<std::size_t>(slot)].str() + ")";
}

}  // namespace

std::vector<std::string> CheckSettingsRanges(SettingsFile& image) {
  std::vector<std::string> replaced;
  const MethodRecord defaults = DefaultMethodRecord();
  const auto tell = [&](const std::string& where, const char* field, const std::string& value, const char* accepted,
                        const std::string& byDefault) {
    replaced.push_back(where + ": the " + field + " " + value + " lies outside " + accepted + "; the default, " +
                       byDefault + ", is used.");
  };
  // Slot 0 and the user methods, and the current slot whatever the count says.
  for (int slot = 0; slot <= kMaxMethodCount; ++slot) {
    if (slot > image.table.methodCount && slot != image.table.currentMethod) continue;
    MethodRecord& m = image.table.records[static_cast<std::size_t>(slot)];
    const double period = m.period.ToDouble();
    if (!(period >= RoundToReal48(kPeriodMin) && period <= kPeriodMax)) {
      tell(MethodLabel(image, slot), "period", ValueText(period) + " s", "0.05 to 100 s",
           ValueText(defaults.period.ToDouble()) + " s");
      m.period = defaults.period;
    }
    const int damping = m.damping.get();
    if (damping < kDampingMin || damping > kDampingMax) {
      tell(MethodLabel(image, slot), "damping", std::to_string(damping) + " %", "0 to 100 %",
           std::to_string(defaults.damping.get()) + " %");
      m.damping = defaults.damping;
    }
  }
  const DisplaySettings display = DefaultDisplaySettings();
  const int parts = image.display.graphStyle.axisParts.get();
  if (!AxisPartsInRange(parts)) {
    tell("Graph setup", "number of axis parts", std::to_string(parts), "2 to 255",
         std::to_string(display.graphStyle.axisParts.get()));
    image.display.graphStyle.axisParts = display.graphStyle.axisParts;
  }
  const int height = image.display.peakHeightMethod.get();
  if (height != kPeakHeightMaximum && height != kPeakHeightCalculated) {
    tell("Report", "peak height method", std::to_string(height), "980 (maximum) and 981 (calculated)",
         std::to_string(display.peakHeightMethod.get()));
    image.display.peakHeightMethod = display.peakHeightMethod;
  }
  return replaced;
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& folder) {
  return FindFileAnyCase(folder, kSettingsFileName);
}

// The working copies equal slot 0 and the image's display, so ComposeSettingsImage gives the
// default image back until something is edited.
void UseDefaultSettings(Settings& settings) {
  settings.image = DefaultSettingsFile();
  settings.method = settings.image.table.records[0];
  settings.display = settings.image.display;
}

LoadResult LoadSettings(const std::filesystem::path& folder, Settings& settings) {
  const std::filesystem::path path = SettingsFilePath(folder);
  SettingsFile image;
  bool readFailed = false;
  if (FileResult read = ReadFirstRecord(path, image, readFailed); !read) {
    if (!readFailed) return {LoadOutcome::Failed, read.error, true, path, {}};
    // Only a file that is not there is a first start. Any other failure (a folder that
    // cannot be searched, a settings file that is a folder) is reported, or the defaults
    // would later be written over a file that merely could not be read.
    if (read.code != ENOENT)
      return {LoadOutcome::Failed,
              "The settings file " + path.string() + " cannot be read: " + read.reason + ".",
              false,
              path,
              {}};
    UseDefaultSettings(settings);
    return {LoadOutcome::Defaults, {}, false, path, {}};
  }
  // CheckSettingsRanges corrects image in place, so it must run before the copies below are taken.
  // The file keeps its old values, so SettingsDifferFromFile reports a difference after a
  // replacement.
  LoadResult result{LoadOutcome::Loaded, {}, false, path, CheckSettingsRanges(image)};
  settings.image = image;
  settings.method = settings.image.table.records[image.table.currentMethod];
  settings.display = settings.image.display;
  return result;
}

std::filesystem::path SetAsideName(const std::filesystem::path& file) {
  const std::string base = file.string() + ".damaged";
  std::filesystem::path name = base;
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as a taken
  // name.
  for (int k = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++k) {
    name = base + "-" + std::to_string(k);
  }
  return name;
}

FileResult SetAsideSettingsFile(const std::filesystem::path& file, const std::filesystem::path& keptAs) {
  // Never over another file: the name was free when it was chosen, and link() fails when
  // it is taken since.
  if (::link(file.c_str(), keptAs.c_str()) != 0)
    return SystemFailure("Cannot keep " + file.string() + " as " + keptAs.string(), errno);
  // The second name exists before the first is removed, so the contents are never without a name;
  // if the removal fails, the new name is taken back.
  if (::unlink(file.c_str()) != 0) {
    // Saved first, because the unlink below may change errno.
    const int err = errno;
    ::unlink(keptAs.c_str());
    return SystemFailure("Cannot move " + file.string() + " aside", err);
  }
  // A bare file name has an empty parent path, which here means the current folder. By now the
  // file has its new name, even if this step reports a failure.
  if (const int synced = SyncFolder(file.parent_path().empty() ? "." : file.parent_path()); synced != 0) {
    return SystemFailure("Cannot sync the folder of " + file.string(), synced);
  }
  return {};
}

// Works on a copy, so the caller's image stays as it was; the working method replaces the slot of
// currentMethod, which must be 0 to 9.
SettingsFile ComposeSettingsImage(const Settings& settings) {
  Settings composed = settings;
  composed.StoreWorkingMethod();
  composed.image.display = composed.display;
  return composed.image;
}

bool SettingsDifferFromFile(const std::filesystem::path& folder, const Settings& settings) {
  const std::filesystem::path path = SettingsFilePath(folder);
  SettingsFile stored;
  bool readFailed = false;
  if (FileResult read = ReadFirstRecord(path, stored, readFailed); !read) {
    if (!readFailed || read.code != ENOENT) return true;
    stored = DefaultSettingsFile();
  }
  // Unused slots and the bytes after terminators count too, and stored has not been range checked.
  return ComposeSettingsImage(settings) != stored;
}

FileResult WriteSettings(const std::filesystem::path& folder, Settings& settings) {
  // The image is updated before the write and stays so when the write fails.
  settings.image = ComposeSettingsImage(settings);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings.image);
  return WriteFileAtomically(SettingsFilePath(folder), std::span<const std::uint8_t>(bytes, sizeof(SettingsFile)));
}

DampingFactors SetDampingFactors(const MethodRecord& method) {
  DampingFactors f;
  f.dampingFactor = RoundToReal48(method.damping.get() / 100.0);
  // Taken from the rounded factor, then rounded itself: a damping of 25 gives 0.25 and 0.75, and 0
  // gives 0 and 1.
  f.dampingComplement = RoundToReal48(1.0 - f.dampingFactor);
  return f;
}

}  // namespace marvane
