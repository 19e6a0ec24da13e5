// The sequence window's calibration settings and its record: the settings set in the
// dialog are an edit of the sequence, saved beside it and measured with; a broken
// settings file is told at Open and keeps the sequence from running; Sign asks for
// results first.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "calibration/calibration_file.h"
#include "calibration_settings/calibration_settings_dialog.h"
#include "sequence/sequence_settings.h"
#include "sequence_window_rig.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

// OK in the settings dialog with the fields as type leaves them.
test::FakeWindow::DialogScript Typed(std::function<void(CalibrationSettingsFields&)> type) {
  return [type](DialogFields& f) {
    auto& fields = dynamic_cast<CalibrationSettingsFields&>(f);
    type(fields);
    return fields.check(fields).empty();
  };
}

TEST(SequenceWindowSettings, AreSavedBesideTheSequenceAndMeasuredWith) {
  test::SequenceWindowRig r(false);
  r.rig.win.dialogScripts[Dialog::CalibrationSettings].push_back(Typed([](CalibrationSettingsFields& f) {
    f.temperature = "35";
    f.charge = "-1";
  }));
  ASSERT_TRUE(r.window.EditSettings());
  EXPECT_TRUE(r.window.modified());
  EXPECT_EQ(r.window.settings().temperature, 35.0);

  ASSERT_TRUE(r.window.Save());
  const fs::path sequenceFile = r.folder.path() / "river.csv";
  const SequenceSettingsLoad saved = LoadSequenceSettings(SequenceSettingsFile(sequenceFile));
  ASSERT_TRUE(saved && saved.found) << saved.error;
  EXPECT_EQ(saved.settings.temperature, 35.0);
  EXPECT_EQ(saved.settings.charge, -1);

  r.rig.win.boxAnswers = {IDOK};  // the solution is in place
  r.window.Run();
  ASSERT_TRUE(r.window.runner().active()) << r.window.StatusText();
  r.RunToTheEnd();
  ASSERT_TRUE(r.window.runner().results());
  EXPECT_EQ(r.window.runner().results()->calibration.temperature, 35.0);
  EXPECT_EQ(r.window.runner().results()->calibration.charge, -1);
  const CalibrationLoad copy = LoadCalibration(r.window.runner().folder() / kSequenceSettingsCopyName);
  ASSERT_TRUE(copy) << copy.error;
  EXPECT_EQ(copy.calibration.charge, -1);
}

// A sequence without settings of its own writes no settings file: the defaults need none.
TEST(SequenceWindowSettings, TheDefaultsWriteNoFile) {
  test::SequenceWindowRig r(false);
  ASSERT_TRUE(r.window.Save());
  EXPECT_FALSE(fs::exists(r.folder.path() / "river.cal"));
}

TEST(SequenceWindowSettings, ABrokenFileIsToldAtOpenAndTheSequenceDoesNotRun) {
  test::SequenceWindowRig r(false);
  ASSERT_TRUE(r.window.Save());
  std::ofstream(r.folder.path() / "river.cal") << "not a calibration\n";
  r.rig.win.fileChoices.push_back(FileChoice{r.folder.path() / "river.csv", 1});
  ASSERT_TRUE(r.window.Open());
  ASSERT_EQ(r.rig.win.boxes.size(), 1u);
  EXPECT_NE(r.rig.win.boxes[0].text.find("river.cal"), std::string::npos) << r.rig.win.boxes[0].text;
  EXPECT_NE(r.rig.win.boxes[0].text.find("does not run until its calibration settings are set"), std::string::npos);

  r.window.Run();
  EXPECT_FALSE(r.window.runner().active());
  ASSERT_EQ(r.rig.win.boxes.size(), 2u);
  EXPECT_NE(r.rig.win.boxes[1].text.find("before the sequence runs"), std::string::npos) << r.rig.win.boxes[1].text;
  // Saving the table keeps the broken file for the operator to mend.
  ASSERT_TRUE(r.window.Save());
  EXPECT_EQ(test::ReadText(r.folder.path() / "river.cal"), "not a calibration\n");

  // Settings set in the dialog mend it.
  r.rig.win.dialogScripts[Dialog::CalibrationSettings].push_back(
      Typed([](CalibrationSettingsFields& f) { f.temperature = "30"; }));
  ASSERT_TRUE(r.window.EditSettings());
  ASSERT_TRUE(r.window.Save());
  EXPECT_TRUE(LoadSequenceSettings(r.folder.path() / "river.cal"));
  r.rig.win.boxAnswers = {IDOK};
  r.window.Run();
  EXPECT_TRUE(r.window.runner().active()) << r.window.StatusText();
}

TEST(SequenceWindowSettings, SignAsksForResultsFirst) {
  test::SequenceWindowRig r(false);
  EXPECT_FALSE(r.window.Sign());
  ASSERT_EQ(r.rig.win.boxes.size(), 1u);
  EXPECT_EQ(r.rig.win.boxes[0].text, "Save and measure the sequence first: its results are what is signed.");
  ASSERT_TRUE(r.window.Save());
  EXPECT_FALSE(r.window.Sign());
  ASSERT_EQ(r.rig.win.boxes.size(), 2u);
  EXPECT_NE(r.rig.win.boxes[1].text.find("has no results to sign yet"), std::string::npos) << r.rig.win.boxes[1].text;
}

}  // namespace
}  // namespace marvane
