#include "config/settings.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace marvane {

namespace {

Real48 R48(double v) { return *Real48::FromDouble(v); }

template <typename T>
T FromBytes(const std::uint8_t* bytes) {
  T value;
  std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
  return value;
}

}  // namespace

MethodRecord DefaultMethodRecord() {
  MethodRecord m{};
  m.timeMinText.set("0");
  m.timeMaxText.set("100 s");
  m.potentialMinText.set("-1");
  m.potentialMaxText.set("1 V");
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

FileResult ReadSettingsFile(const std::filesystem::path& path, SettingsFile& image) {
  bool readFailed = false;
  return ReadFirstRecord(path, image, readFailed);
}

LoadResult LoadSettings(const std::filesystem::path& folder, Settings& settings) {
  const std::filesystem::path path = folder / kSettingsFileName;
  SettingsFile image;
  bool readFailed = false;
  if (FileResult read = ReadFirstRecord(path, image, readFailed); !read) {
    if (!readFailed) return {LoadOutcome::Failed, read.error};
    // Only a file that is not there is a first start. Any other failure (a folder that
    // cannot be searched, a settings file that is a folder) is reported, or the defaults
    // would later be written over a file that merely could not be read.
    if (read.code != ENOENT)
      return {LoadOutcome::Failed, "The settings file " + path.string() + " cannot be read: " + read.reason + "."};
    settings.image = DefaultSettingsFile();
    settings.method = settings.image.table.records[0];
    settings.display = settings.image.display;
    return {LoadOutcome::Defaults, {}};
  }
  settings.image = image;
  settings.method = settings.image.table.records[image.table.currentMethod];
  settings.display = settings.image.display;
  return {LoadOutcome::Loaded, {}};
}

FileResult WriteSettings(const std::filesystem::path& folder, Settings& settings) {
  settings.StoreWorkingMethod();
  settings.image.display = settings.display;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings.image);
  return WriteFileAtomically(folder / kSettingsFileName, std::span<const std::uint8_t>(bytes, sizeof(SettingsFile)));
}

DampingFactors SetDampingFactors(const MethodRecord& method) {
  DampingFactors f;
  f.dampingFactor = RoundToReal48(method.damping.get() / 100.0);
  f.dampingComplement = RoundToReal48(1.0 - f.dampingFactor);
  return f;
}

}  // namespace marvane
