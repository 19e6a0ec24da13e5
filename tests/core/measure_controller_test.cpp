#include "app/measure_controller.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/commands.h"
#include "data/data_file.h"
#include "fake_host.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : controller(host, dir.path()) {}
  void Start() {
    ASSERT_NE(controller.Construct().outcome, LoadOutcome::Failed);
    controller.OnSize(900, 600);
    controller.SetUp();
  }
  // Gives the controller unsaved points, as a run does.
  void Measure(int points) {
    controller.MarkModified();
    for (int i = 0; i < points; ++i) controller.series().Append(DataPoint::Make(i, 0.01 * i));
  }
  std::filesystem::path Path(const char* name) const { return dir.path() / name; }

  test::TempFolder dir;
  test::FakeHost host;
  MeasureController controller;
};

TEST_F(ControllerTest, FirstStartShowsTheDefaultsAndConfigWriteStoresThem) {
  Start();
  EXPECT_EQ(controller.runState(), RunState::Idle);
  EXPECT_FALSE(controller.dataModified());
  EXPECT_TRUE(controller.untitled());
  EXPECT_TRUE(host.menuChecks[CM_STOP_IF_MAX_TIME]);
  EXPECT_TRUE(host.menuChecks[CM_USING_VALVES]);
  ASSERT_EQ(host.methodItems.size(), 1u);
  EXPECT_EQ(host.methodItems[0], std::make_pair(519, std::string("&0 - Standard")));
  EXPECT_TRUE(host.menuChecks[519]);
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));

  controller.Command(CM_CONFIG_WRITE);
  const SettingsFile defaults = DefaultSettingsFile();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&defaults);
  EXPECT_EQ(ReadAll(Path("merkon.ini")), std::vector<std::uint8_t>(bytes, bytes + sizeof defaults));
}

TEST_F(ControllerTest, MethodItemsAreInsertedForUserMethods) {
  SettingsFile image = DefaultSettingsFile();
  image.table.methodCount = 2;
  image.table.currentMethod = 1;
  image.table.methodNames[1].set("A");
  image.table.methodNames[2].set("B");
  image.table.records[1].timeMaxText.set("5 min");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image);
  WriteAll(Path("merkon.ini"), std::vector<std::uint8_t>(bytes, bytes + sizeof image));
  Start();
  const std::vector<std::pair<int, std::string>> want = {{517, "&0 - B"}, {518, "&1 - A"}, {519, "&2 - Standard"}};
  EXPECT_EQ(host.methodItems, want);
  EXPECT_TRUE(host.menuChecks[518]);
  EXPECT_FALSE(host.menuChecks[519]);
  EXPECT_EQ(controller.timeAxis().maxValue, 300.0);
}

TEST_F(ControllerTest, CanDiscardAnswers) {
  Start();
  EXPECT_TRUE(controller.CanDiscard());  // nothing unsaved: no question
  EXPECT_TRUE(host.boxes.empty());

  Measure(3);
  host.boxAnswers = {IDCANCEL};
  EXPECT_FALSE(controller.CanDiscard());
  EXPECT_EQ(host.boxes.back().text, "Data not saved. Save the file?");
  EXPECT_EQ(host.boxes.back().style, 0x33);

  host.boxAnswers = {IDNO};
  EXPECT_TRUE(controller.CanDiscard());

  // Yes with a cancelled Save-as dialog keeps the data.
  host.boxAnswers = {IDYES};
  EXPECT_FALSE(controller.CanDiscard());
  EXPECT_TRUE(controller.dataModified());
  EXPECT_EQ(controller.series().size(), 3u);

  // Yes with a save that wrote the data lets it go.
  host.boxAnswers = {IDYES};
  host.fileChoices = {FileChoice{Path("run.wvd"), 1}};
  EXPECT_TRUE(controller.CanDiscard());
  EXPECT_EQ(ReadAll(Path("run.wvd")).size(), DataFileSize(3));
}

TEST_F(ControllerTest, ExitAsksAndCancelKeepsEverything) {
  Start();
  Measure(5);
  host.boxAnswers = {IDCANCEL};
  controller.Command(CM_EXIT);
  EXPECT_FALSE(host.destroyed);
  EXPECT_EQ(controller.series().size(), 5u);
  EXPECT_TRUE(controller.dataModified());

  host.boxAnswers = {IDNO};
  controller.Command(CM_EXIT);
  EXPECT_TRUE(host.destroyed);
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));  // never written on exit
}

TEST_F(ControllerTest, NewClearsTheMeasurement) {
  Start();
  Measure(4);
  controller.method().timeMinText.set("20");
  host.texts[ST_COUNT] = "4";
  host.caption = "Marvane - [x.wvd]";
  host.boxAnswers = {IDNO};
  controller.Command(CM_NEW);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_TRUE(controller.series().empty());
  EXPECT_EQ(controller.method().timeMinText.str(), "0");
  EXPECT_EQ(controller.timeAxis().minValue, 0.0);
  EXPECT_EQ(host.texts[ST_COUNT], "");
  EXPECT_EQ(host.caption, "Marvane");
  EXPECT_FALSE(controller.dataModified());
  EXPECT_TRUE(controller.untitled());
}

TEST_F(ControllerTest, FailedConfigWriteKeepsRunningAndTheOldFile) {
  Start();
  std::filesystem::create_directory(Path("merkon.ini"));  // cannot be replaced by a file
  Measure(2);
  controller.Command(CM_CONFIG_WRITE);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find(Path("merkon.ini").string()), std::string::npos);
  EXPECT_FALSE(host.destroyed);
  EXPECT_EQ(controller.series().size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(Path("merkon.ini")));
}

TEST_F(ControllerTest, SaveOpensSaveAsUntilTheDataHasAName) {
  Start();
  Measure(3);
  host.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  controller.Command(CM_SAVE);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].types.size(), 2u);
  EXPECT_EQ(host.fileRequests[0].types[1].description, "Text file data      (*.txt)");
  EXPECT_EQ(host.caption, "Marvane - [a.wvd]");
  EXPECT_FALSE(controller.untitled());
  EXPECT_FALSE(controller.dataModified());
  EXPECT_EQ(controller.settings().display.dataDirectory.str(), dir.path().string());

  // Titled data is saved without a dialog.
  controller.series().Append(DataPoint::Make(9, 0));
  controller.Command(CM_SAVE);
  EXPECT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(ReadAll(Path("a.wvd")).size(), DataFileSize(4));

  // A new run makes the data untitled again: Save asks.
  Measure(1);
  controller.Command(CM_SAVE);
  EXPECT_EQ(host.fileRequests.size(), 2u);
}

TEST_F(ControllerTest, TextExportIsNotASave) {
  Start();
  Measure(2);
  host.fileChoices = {FileChoice{Path("a.txt"), 2}};
  controller.Command(CM_SAVE_AS);
  EXPECT_TRUE(std::filesystem::exists(Path("a.txt")));
  EXPECT_TRUE(controller.dataModified());
  EXPECT_TRUE(controller.untitled());
  EXPECT_EQ(controller.saveTypeIndex(), 2);
  EXPECT_EQ(host.caption, "Marvane");
}

TEST_F(ControllerTest, FailedSaveKeepsTheDataUnsaved) {
  Start();
  Measure(2);
  std::filesystem::create_directory(Path("taken.wvd"));
  host.fileChoices = {FileChoice{Path("taken.wvd"), 1}};
  controller.Command(CM_SAVE_AS);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("taken.wvd"), std::string::npos);
  EXPECT_TRUE(controller.dataModified());
  EXPECT_TRUE(controller.untitled());
  EXPECT_EQ(host.caption, "Marvane");
  EXPECT_EQ(controller.fileName(), "");
}

TEST_F(ControllerTest, OpenLoadsTheCurveAndItsMethod) {
  Start();
  MethodRecord stored = DefaultMethodRecord();
  stored.timeMaxText.set("2 min");
  stored.damping.set(50);
  PointSeries points;
  points.Append(DataPoint::Make(1, 0.5));
  points.Append(DataPoint::Make(2, 0.25));
  WriteAll(Path("m.wvd"), EncodeDataFile(points, stored));

  host.fileChoices = {FileChoice{Path("m.wvd"), 1}};
  controller.Command(CM_OPEN);
  EXPECT_EQ(controller.series().size(), 2u);
  EXPECT_EQ(controller.method(), stored);
  EXPECT_EQ(controller.settings().image.table.records[0], stored);  // copied into the table
  EXPECT_EQ(controller.timeAxis().maxValue, 120.0);
  EXPECT_EQ(controller.damping().dampingFactor, 0.5);
  EXPECT_EQ(host.caption, "Marvane - [m.wvd]");
  EXPECT_FALSE(controller.untitled());
  EXPECT_EQ(host.texts[ST_STATUS], "");

  // Saving the loaded data writes it back unchanged, without a dialog.
  const auto before = ReadAll(Path("m.wvd"));
  controller.Command(CM_SAVE);
  EXPECT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(ReadAll(Path("m.wvd")), before);
}

TEST_F(ControllerTest, OpenOfADamagedFileLeavesTheClearedStateAndSaysSo) {
  Start();
  Measure(3);
  std::vector<std::uint8_t> damaged(1700, 0);
  damaged[0] = 50;
  WriteAll(Path("bad.wvd"), damaged);
  host.boxAnswers = {IDNO};
  host.fileChoices = {FileChoice{Path("bad.wvd"), 1}};
  controller.Command(CM_OPEN);
  EXPECT_TRUE(controller.series().empty());
  EXPECT_EQ(host.caption, "Marvane");
  ASSERT_EQ(host.boxes.size(), 2u);  // the unsaved-data question, then the refusal
  EXPECT_NE(host.boxes[1].text.find("bad.wvd"), std::string::npos);
  EXPECT_TRUE(controller.untitled());
}

TEST_F(ControllerTest, ANewMeasurementHasTheFullCapacityAfterLoadingASmallOne) {
  Start();
  LoadedData small;
  small.capacity = 2;
  small.points = {DataPoint::Make(0, 0), DataPoint::Make(1, 0)};
  small.method = DefaultMethodRecord();
  WriteAll(Path("small.wvd"), EncodeDataFile(small));
  host.fileChoices = {FileChoice{Path("small.wvd"), 1}};
  controller.Command(CM_OPEN);
  ASSERT_EQ(controller.series().capacity(), 3);  // as stored: the item count of 2 points and the snapshot
  EXPECT_TRUE(controller.series().Append(DataPoint::Make(2, 0)));
  EXPECT_FALSE(controller.series().Append(DataPoint::Make(3, 0)));
  controller.Command(CM_NEW);
  EXPECT_EQ(controller.series().capacity(), PointCapacity);
  EXPECT_TRUE(controller.series().Append(DataPoint::Make(0, 0)));
}

TEST_F(ControllerTest, OpenCancelledLeavesAnEmptySeries) {
  Start();
  Measure(3);
  host.boxAnswers = {IDNO};
  controller.Command(CM_OPEN);
  EXPECT_TRUE(controller.series().empty());
  EXPECT_EQ(host.caption, "Marvane");
  EXPECT_EQ(host.fileRequests.at(0).types.at(0).description, "Measuring data   (*.wvd)");
}

TEST_F(ControllerTest, TooLittleFreeSpaceWritesNothing) {
  Start();
  Measure(200);
  std::uintmax_t freeBytes = 1623;  // a data file needs 1624, whatever its size
  controller.SetFreeSpaceProbe([&](const std::filesystem::path&) { return std::optional(freeBytes); });
  host.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  controller.Command(CM_SAVE_AS);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Cannot write. Full disk.");
  EXPECT_FALSE(std::filesystem::exists(Path("a.wvd")));
  EXPECT_TRUE(controller.dataModified());

  // The text export needs one byte per point plus 1000: 1200 for 200 points.
  freeBytes = 1199;
  host.fileChoices = {FileChoice{Path("a.txt"), 2}};
  controller.Command(CM_SAVE_AS);
  EXPECT_EQ(host.boxes.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("a.txt")));
  freeBytes = 1200;
  host.fileChoices = {FileChoice{Path("a.txt"), 2}};
  controller.Command(CM_SAVE_AS);
  EXPECT_EQ(host.boxes.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(Path("a.txt")));

  // Free space that cannot be told counts as too little.
  controller.SetFreeSpaceProbe([](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); });
  host.fileChoices = {FileChoice{Path("b.wvd"), 1}};
  controller.Command(CM_SAVE_AS);
  EXPECT_EQ(host.boxes.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(Path("b.wvd")));
}

TEST_F(ControllerTest, StatusTextIsRestoredAfterSaving) {
  Start();
  Measure(1);
  host.texts[ST_STATUS] = "   Pause";
  host.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  controller.Command(CM_SAVE_AS);
  EXPECT_EQ(host.texts[ST_STATUS], "   Pause");
}

TEST_F(ControllerTest, OptionsToggle) {
  Start();
  controller.Command(CM_USING_VALVES);
  EXPECT_EQ(controller.settings().display.usingValves, 0);
  EXPECT_FALSE(host.menuChecks[CM_USING_VALVES]);
  controller.Command(CM_USING_VALVES);
  EXPECT_EQ(controller.settings().display.usingValves, 1);
  EXPECT_TRUE(host.menuChecks[CM_USING_VALVES]);
}

TEST_F(ControllerTest, HelpAndAbout) {
  Start();
  controller.Command(CM_HELP_INDEX);
  controller.Command(CM_ABOUT);
  EXPECT_EQ(host.helpShown, 1);
  EXPECT_EQ(host.aboutShown, 1);
}

}  // namespace
}  // namespace marvane
