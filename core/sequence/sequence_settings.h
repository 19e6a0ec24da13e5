#pragma once
// A sequence's calibration settings: a calibration without entries (its unit, model, the
// analysis with its height rule and threshold, temperature, charge, drift correction by
// checks, recovery, carry-over and slope limits), so that a sequence calibrates an anion
// at 35 degrees Celsius as the lab set it. They are kept beside the sequence file as a
// calibration file without entries ("river.csv": "river.cal"); a sequence without one
// takes the defaults below. When a sequence starts, its settings are copied into its
// folder (sequence.cal), so that a sequence taken up again after a break calibrates with
// the settings it started with.

#include <filesystem>
#include <string>

#include "calibration/calibration.h"
#include "common/atomic_file.h"

namespace marvane {

inline constexpr const char* kSequenceSettingsCopyName = "sequence.cal";
// A peak of a sequence's run is a rise of more than this many mV above the carrier's
// baseline by default: a percentage of the potential axis misses small peaks on a wide
// axis and merges peaks on a carrier that sits high.
inline constexpr double kSequenceThresholdMv = 5.0;

// The settings of a sequence that has no settings file: the extended model, heights
// above the baseline before each peak (the maximum), a threshold of kSequenceThresholdMv,
// and a new calibration's other defaults (mol/L, 25 degrees Celsius, a charge of +1, no
// drift correction, its limits).
Calibration DefaultSequenceSettings();

// The settings file of the sequence file: NAME.cal beside NAME.csv.
std::filesystem::path SequenceSettingsFile(const std::filesystem::path& sequenceFile);

struct [[nodiscard]] SequenceSettingsLoad {
  bool ok = false;
  bool found = false;  // the file exists (otherwise the settings are the defaults)
  std::string error;   // names the file and what is wrong
  Calibration settings;
  explicit operator bool() const { return ok; }
};

// The settings in file: a calibration file whose entries are empty. A missing file gives
// the defaults; one that cannot be read, or that holds entries, is refused with words.
SequenceSettingsLoad LoadSequenceSettings(const std::filesystem::path& file);

// The settings a sequence is measured with: when it goes on with rows measured before
// (goingOn), those it started with (folder's sequence.cal, where a sequence started by
// this version left one), else those of settingsFile (LoadSequenceSettings).
SequenceSettingsLoad SettingsToMeasure(const std::filesystem::path& settingsFile, const std::filesystem::path& folder,
                                       bool goingOn);

// The settings in a line, as the audit trail records a change of them: "mol/L, extended,
// maximum above the baseline, threshold 5 mV, 25 degC, charge +1, drift none, check 5 %,
// carry-over 1 %, slope 95 to 105 %".
std::string SequenceSettingsText(const Calibration& settings);

// Writes the settings (their entries dropped) as a calibration file.
FileResult SaveSequenceSettings(const std::filesystem::path& file, const Calibration& settings);

}  // namespace marvane
