// Which calibration settings a sequence is measured with: the file beside it, or those it
// started with when it goes on; a file that does not read, or holds entries, is refused.

#include "sequence/sequence_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "calibration/calibration_file.h"
#include "test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

TEST(SequenceSettings, TheFileBesideTheSequenceOrTheCopyItStartedWith) {
  test::TempFolder folder;
  const fs::path sequence = folder.path() / "river.csv";
  const fs::path runs = folder.path() / "river";
  fs::create_directories(runs);
  EXPECT_EQ(SequenceSettingsFile(sequence), folder.path() / "river.cal");

  Calibration beside = DefaultSequenceSettings();
  beside.charge = -2;
  Calibration started = DefaultSequenceSettings();
  started.temperature = 35;

  struct Case {
    const char* name;
    bool besideFile, copy, goingOn;
    const Calibration* expected;  // nullptr: the defaults
  };
  const Calibration defaults = DefaultSequenceSettings();
  const Case cases[] = {
      {"no file: the defaults", false, false, false, &defaults},
      {"the file beside it", true, false, false, &beside},
      {"a new start takes the file, not an old copy", true, true, false, &beside},
      {"going on takes the copy", true, true, true, &started},
      {"going on without a copy (an older folder) takes the file", true, false, true, &beside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(SequenceSettingsFile(sequence));
    fs::remove(runs / kSequenceSettingsCopyName);
    if (c.besideFile) {
      ASSERT_TRUE(SaveSequenceSettings(SequenceSettingsFile(sequence), beside));
    }
    if (c.copy) {
      ASSERT_TRUE(SaveSequenceSettings(runs / kSequenceSettingsCopyName, started));
    }
    const SequenceSettingsLoad load = SettingsToMeasure(SequenceSettingsFile(sequence), runs, c.goingOn);
    ASSERT_TRUE(load) << load.error;
    EXPECT_EQ(load.settings, *c.expected);
    EXPECT_EQ(load.found, c.besideFile || (c.copy && c.goingOn));
  }
}

TEST(SequenceSettings, AFileThatHoldsEntriesOrDoesNotReadIsRefused) {
  test::TempFolder folder;
  Calibration withEntries = DefaultSequenceSettings();
  CalibrationEntry entry;
  entry.filePath = (folder.path() / "std.wvd").string();
  entry.concentration = 1e-4;
  withEntries.entries.push_back(entry);
  ASSERT_TRUE(SaveCalibration(folder.path() / "day.cal", withEntries));
  std::ofstream(folder.path() / "broken.cal") << "{\"version\": 1, \"entries\": [";
  std::ofstream(folder.path() / "misplaced.cal")
      << "{\"version\": 1, \"heights\": \"baseline\", \"unit\": \"mol/L\", \"model\": \"line\", \"entries\": []}";
  for (const char* name : {"day.cal", "broken.cal", "misplaced.cal"}) {
    const SequenceSettingsLoad load = LoadSequenceSettings(folder.path() / name);
    EXPECT_FALSE(load) << name;
    EXPECT_TRUE(load.found) << name;
    EXPECT_NE(load.error.find(name), std::string::npos) << load.error;
  }
  EXPECT_NE(LoadSequenceSettings(folder.path() / "day.cal").error.find("holds entries"), std::string::npos);
  // Saved settings lose their entries.
  ASSERT_TRUE(SaveSequenceSettings(folder.path() / "kept.cal", withEntries));
  const SequenceSettingsLoad kept = LoadSequenceSettings(folder.path() / "kept.cal");
  ASSERT_TRUE(kept) << kept.error;
  EXPECT_EQ(kept.settings, DefaultSequenceSettings());
}

}  // namespace
}  // namespace marvane
