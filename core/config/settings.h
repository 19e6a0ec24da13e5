#pragma once
// The persistent configuration: one 16658-byte record in "merkon.ini", the memory image
// of SettingsFile. Every record here is a byte image of its stored layout, so a load
// followed by a write gives back every byte, also what stands after a text's terminator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/gdi_types.h"
#include "common/le.h"
#include "common/real48.h"
#include "schedule/valve_program.h"

namespace marvane {

struct GraphStyle {
  Int16 markStyle;  // PenStyle of the grid lines
  Int16 axisParts;  // 2 .. 255 equal parts per axis
  COLORREF lineColor;
  COLORREF markColor;
  COLORREF backgroundColor;
  std::array<COLORREF, 16> customColors;
  friend bool operator==(const GraphStyle&, const GraphStyle&) = default;
};
static_assert(sizeof(GraphStyle) == 80);

inline constexpr int kDescriptionLines = 10;
inline constexpr std::size_t kAxisTextMax = 20;

struct MethodRecord {
  TextField<21> timeMinText;
  TextField<21> timeMaxText;
  TextField<21> potentialMinText;
  TextField<21> potentialMaxText;
  Real48 potentialShift;                                     // volts
  Int16 damping;                                             // percent
  Real48 period;                                             // seconds
  std::array<TextField<64>, kDescriptionLines> description;  // 0 date, 1 time, 2 name, 3 operator
  ValveProgram valveProgram;
  friend bool operator==(const MethodRecord&, const MethodRecord&) = default;
};
static_assert(sizeof(MethodRecord) == 1620);
static_assert(offsetof(MethodRecord, potentialShift) == 84);
static_assert(offsetof(MethodRecord, damping) == 90);
static_assert(offsetof(MethodRecord, period) == 92);
static_assert(offsetof(MethodRecord, description) == 98);
static_assert(offsetof(MethodRecord, valveProgram) == 738);

inline constexpr std::uint16_t kPeakHeightMaximum = 980;
inline constexpr std::uint16_t kPeakHeightCalculated = 981;

struct DisplaySettings {
  std::uint8_t stopIfMaxTime = 0;
  std::uint8_t usingValves = 0;
  GraphStyle graphStyle;
  TextField<68> dataDirectory;
  Real48 frameWidth;   // cm
  Real48 frameHeight;  // cm
  Real48 leftMargin;   // cm
  Real48 topMargin;    // cm
  LOGFONT printFont;
  COLORREF printTextColor;
  COLORREF printLineColor;
  Real48 peakWidth;    // seconds
  Real48 cutOffLevel;  // percent
  Int16 peakHeightMethod;
  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};
static_assert(sizeof(DisplaySettings) == 246);
static_assert(offsetof(DisplaySettings, graphStyle) == 2);
static_assert(offsetof(DisplaySettings, dataDirectory) == 82);
static_assert(offsetof(DisplaySettings, frameWidth) == 150);
static_assert(offsetof(DisplaySettings, printFont) == 174);
static_assert(offsetof(DisplaySettings, printTextColor) == 224);
static_assert(offsetof(DisplaySettings, peakWidth) == 232);
static_assert(offsetof(DisplaySettings, peakHeightMethod) == 244);

inline constexpr int kMethodSlots = 10;
inline constexpr int kMaxMethodCount = kMethodSlots - 1;  // methods beyond the first

struct MethodTable {
  std::array<MethodRecord, kMethodSlots> records;
  std::array<TextField<21>, kMethodSlots> methodNames;
  std::uint8_t methodCount = 0;    // user methods inserted, 0 .. 9
  std::uint8_t currentMethod = 0;  // slot of the working method, 0 .. 9
  friend bool operator==(const MethodTable&, const MethodTable&) = default;
};
static_assert(sizeof(MethodTable) == 16412);

struct SettingsFile {
  MethodTable table;
  DisplaySettings display;
  friend bool operator==(const SettingsFile&, const SettingsFile&) = default;
};
static_assert(sizeof(SettingsFile) == 16658);
static_assert(offsetof(SettingsFile, display) == 16412);

inline constexpr const char* kSettingsFileName = "merkon.ini";

MethodRecord DefaultMethodRecord();
DisplaySettings DefaultDisplaySettings();
SettingsFile DefaultSettingsFile();

// The working state taken from the settings: the image plus the two working copies.
struct Settings {
  SettingsFile image;
  MethodRecord method;
  DisplaySettings display;

  MethodRecord& currentSlot() { return image.table.records[image.table.currentMethod]; }
  // Brings the image's slot of the current method up to date from the working method.
  void StoreWorkingMethod() { currentSlot() = method; }
};

enum class LoadOutcome { Loaded, Defaults, Failed };

struct [[nodiscard]] LoadResult {
  LoadOutcome outcome = LoadOutcome::Defaults;
  std::string error;  // for Failed: which file and what is wrong with it
  // For Failed: the file was read but cannot be used (too short, its method indexes out
  // of range), so starting with the defaults instead is offered (SetAsideSettingsFile).
  bool damaged = false;
  std::filesystem::path path;  // the settings file read, or where a new one is written
  // For Loaded: the values outside what the dialogs accept, each replaced by its
  // default, in words for the operator (CheckSettingsRanges).
  std::vector<std::string> replaced;
};

// The ranges the dialogs accept, which a loaded file is held to too.
inline constexpr double kPeriodMin = 0.05;  // seconds, as stored (nearest Real48)
inline constexpr double kPeriodMax = 100;
inline constexpr int kDampingMin = 0;  // percent
inline constexpr int kDampingMax = 100;
inline constexpr int kAxisPartsMin = 2;
inline constexpr int kAxisPartsMax = 255;
inline constexpr bool AxisPartsInRange(int parts) { return parts >= kAxisPartsMin && parts <= kAxisPartsMax; }

// Holds the methods (slot 0 and the user methods) and the display settings of image to
// the dialogs' ranges: a value outside them takes its default. Returns one sentence for
// each value replaced, naming the method, the field and the value.
std::vector<std::string> CheckSettingsRanges(SettingsFile& image);

// Takes the first record of a settings file's bytes. Fails, with the reason and image
// untouched, for fewer bytes than one record or method indexes outside 0 .. 9.
bool DecodeSettings(std::span<const std::uint8_t> bytes, SettingsFile& image, std::string& reason);

// Reads the settings file at path (of any name) into image. A file that cannot be read
// or decoded leaves image untouched and says which file and why.
FileResult ReadSettingsFile(const std::filesystem::path& path, SettingsFile& image);

// The settings file of folder: "merkon.ini", or a file of that name in another case
// ("MERKON.INI") when only that is there.
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder);

// Reads the first record of the settings file of folder (the start-up directory), or
// builds the defaults when there is no such file. Any other failure to read it, and a
// file that cannot be used, leave settings untouched and say why (Failed). Values out of
// range are replaced by their defaults and listed (Loaded, replaced).
LoadResult LoadSettings(const std::filesystem::path& folder, Settings& settings);

// The settings that start the program when a damaged file is set aside.
void UseDefaultSettings(Settings& settings);
// Where a damaged settings file is kept: beside it, its name followed by ".damaged", or
// ".damaged-2", ".damaged-3" … when that is taken.
std::filesystem::path SetAsideName(const std::filesystem::path& file);
// Renames the damaged file to its SetAsideName, made before it is asked for.
FileResult SetAsideSettingsFile(const std::filesystem::path& file, const std::filesystem::path& keptAs);

// The image as WriteSettings would write it: the working copies in their places.
SettingsFile ComposeSettingsImage(const Settings& settings);
// True when what WriteSettings would write differs from what the settings file of folder
// holds (a missing file holds the defaults, which load without a file); also when the
// file cannot be read.
bool SettingsDifferFromFile(const std::filesystem::path& folder, const Settings& settings);

// Copies the working copies into the image and writes it to the settings file of folder.
FileResult WriteSettings(const std::filesystem::path& folder, Settings& settings);

struct DampingFactors {
  double dampingFactor = 0;
  double dampingComplement = 1;
};
DampingFactors SetDampingFactors(const MethodRecord& method);

}  // namespace marvane
