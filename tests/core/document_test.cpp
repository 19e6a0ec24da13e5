#include "app/document.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/atomic_file.h"
#include "data/data_file.h"
#include "document_fixture.h"
#include "fake_window.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

using DocumentTest = test::DocumentFixture;

TEST_F(DocumentTest, CanDiscardAnswers) {
  EXPECT_TRUE(doc.CanDiscard());  // nothing unsaved: no question
  EXPECT_TRUE(win.boxes.empty());

  Measure(3);
  win.boxAnswers = {IDCANCEL};
  EXPECT_FALSE(doc.CanDiscard());
  EXPECT_EQ(win.boxes.back().text, "Data not saved. Save the file?");
  EXPECT_EQ(win.boxes.back().style, 0x33);

  win.boxAnswers = {IDNO};
  EXPECT_TRUE(doc.CanDiscard());

  // Yes with a cancelled Save-as dialog keeps the data.
  win.boxAnswers = {IDYES};
  EXPECT_FALSE(doc.CanDiscard());
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_EQ(ws.series.size(), 3u);

  // Yes with a save that wrote the data lets it go.
  win.boxAnswers = {IDYES};
  win.fileChoices = {FileChoice{Path("run.wvd"), 1}};
  EXPECT_TRUE(doc.CanDiscard());
  EXPECT_EQ(ReadAll(Path("run.wvd")).size(), DataFileSize(3));
}

TEST_F(DocumentTest, NewClearsTheMeasurement) {
  Measure(4);
  ws.method().timeMinText.set("20");
  win.texts[ST_COUNT] = "4";
  win.caption = "Marvane - [x.wvd]";
  win.boxAnswers = {IDNO};
  ops.Command(CM_NEW);
  EXPECT_EQ(win.boxes.size(), 1u);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(ws.method().timeMinText.str(), "0");
  EXPECT_EQ(ws.timeAxis.minValue, 0.0);
  EXPECT_EQ(win.texts[ST_COUNT], "");
  EXPECT_EQ(win.caption, "Marvane");
  EXPECT_FALSE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
}

TEST_F(DocumentTest, SaveOpensSaveAsUntilTheDataHasAName) {
  Measure(3);
  win.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  ops.Command(CM_SAVE);
  ASSERT_EQ(win.fileRequests.size(), 1u);
  EXPECT_EQ(win.fileRequests[0].types.size(), 2u);
  EXPECT_EQ(win.fileRequests[0].types[1].description, "Text file data      (*.txt)");
  EXPECT_EQ(win.caption, "Marvane - [a.wvd]");
  EXPECT_FALSE(ws.document.untitled);
  EXPECT_FALSE(ws.document.dataModified);
  EXPECT_EQ(ws.settings.display.dataDirectory.str(), dir.path().string());

  // Titled data is saved without a dialog.
  ws.series.Append(DataPoint::Make(9, 0));
  ops.Command(CM_SAVE);
  EXPECT_EQ(win.fileRequests.size(), 1u);
  EXPECT_EQ(ReadAll(Path("a.wvd")).size(), DataFileSize(4));

  // A new run makes the data untitled again: Save asks.
  Measure(1);
  ops.Command(CM_SAVE);
  EXPECT_EQ(win.fileRequests.size(), 2u);
}

TEST_F(DocumentTest, TextExportIsNotASave) {
  Measure(2);
  win.fileChoices = {FileChoice{Path("a.txt"), 2}};
  ops.Command(CM_SAVE_AS);
  EXPECT_TRUE(std::filesystem::exists(Path("a.txt")));
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(doc.saveTypeIndex(), 2);
  EXPECT_EQ(win.caption, "Marvane");
}

TEST_F(DocumentTest, FailedSaveKeepsTheDataUnsaved) {
  Measure(2);
  std::filesystem::create_directory(Path("taken.wvd"));
  win.fileChoices = {FileChoice{Path("taken.wvd"), 1}};
  ops.Command(CM_SAVE_AS);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find("taken.wvd"), std::string::npos);
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(win.caption, "Marvane");
  EXPECT_EQ(ws.document.fileName, "");
}

TEST_F(DocumentTest, OpenLoadsTheCurveAndItsMethod) {
  MethodRecord stored = DefaultMethodRecord();
  stored.timeMaxText.set("2 min");
  stored.damping.set(50);
  PointSeries points;
  points.Append(DataPoint::Make(1, 0.5));
  points.Append(DataPoint::Make(2, 0.25));
  WriteAll(Path("m.wvd"), EncodeDataFile(points, stored));

  win.fileChoices = {FileChoice{Path("m.wvd"), 1}};
  ops.Command(CM_OPEN);
  EXPECT_EQ(ws.series.size(), 2u);
  EXPECT_EQ(ws.method(), stored);
  EXPECT_EQ(ws.settings.image.table.records[0], stored);  // copied into the table
  EXPECT_EQ(ws.timeAxis.maxValue, 120.0);
  EXPECT_EQ(ws.damping.dampingFactor, 0.5);
  EXPECT_EQ(win.caption, "Marvane - [m.wvd]");
  EXPECT_FALSE(ws.document.untitled);
  EXPECT_EQ(win.texts[ST_STATUS], "");

  // Saving the loaded data writes it back unchanged, without a dialog.
  const auto before = ReadAll(Path("m.wvd"));
  ops.Command(CM_SAVE);
  EXPECT_EQ(win.fileRequests.size(), 1u);
  EXPECT_EQ(ReadAll(Path("m.wvd")), before);
}

TEST_F(DocumentTest, OpenOfADamagedFileLeavesTheClearedStateAndSaysSo) {
  Measure(3);
  std::vector<std::uint8_t> damaged(1700, 0);
  damaged[0] = 50;
  WriteAll(Path("bad.wvd"), damaged);
  win.boxAnswers = {IDNO};
  win.fileChoices = {FileChoice{Path("bad.wvd"), 1}};
  ops.Command(CM_OPEN);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(win.caption, "Marvane");
  ASSERT_EQ(win.boxes.size(), 2u);                                  // the unsaved-data question, then the refusal
  EXPECT_EQ(win.boxes[1].text.find(Path("bad.wvd").string()), 0u);  // one sentence naming the file
  EXPECT_EQ(win.boxes[1].text.find('\n'), std::string::npos);
  EXPECT_TRUE(ws.document.untitled);
}

TEST_F(DocumentTest, ANewMeasurementHasTheFullCapacityAfterLoadingASmallOne) {
  LoadedData small;
  small.capacity = 2;
  small.points = {DataPoint::Make(0, 0), DataPoint::Make(1, 0)};
  small.method = DefaultMethodRecord();
  WriteAll(Path("small.wvd"), EncodeDataFile(small));
  win.fileChoices = {FileChoice{Path("small.wvd"), 1}};
  ops.Command(CM_OPEN);
  ASSERT_EQ(ws.series.capacity(), 3);  // as stored: the item count of 2 points and the snapshot
  EXPECT_TRUE(ws.series.Append(DataPoint::Make(2, 0)));
  EXPECT_FALSE(ws.series.Append(DataPoint::Make(3, 0)));
  ops.Command(CM_NEW);
  EXPECT_EQ(ws.series.capacity(), PointCapacity);
  EXPECT_TRUE(ws.series.Append(DataPoint::Make(0, 0)));
}

TEST_F(DocumentTest, OpenCancelledLeavesAnEmptySeries) {
  Measure(3);
  win.boxAnswers = {IDNO};
  ops.Command(CM_OPEN);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(win.caption, "Marvane");
  EXPECT_EQ(win.fileRequests.at(0).types.at(0).description, "Measuring data   (*.wvd)");
}

TEST_F(DocumentTest, TooLittleFreeSpaceWritesNothing) {
  Measure(200);
  std::uintmax_t freeBytes = 1623;  // a data file needs 1624, whatever its size
  doc.SetFreeSpaceProbe([&](const std::filesystem::path&) { return std::optional(freeBytes); });
  win.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  ops.Command(CM_SAVE_AS);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, "Cannot write. Full disk.");
  EXPECT_FALSE(std::filesystem::exists(Path("a.wvd")));
  EXPECT_TRUE(ws.document.dataModified);

  // The text export needs one byte per point plus 1000: 1200 for 200 points.
  freeBytes = 1199;
  win.fileChoices = {FileChoice{Path("a.txt"), 2}};
  ops.Command(CM_SAVE_AS);
  EXPECT_EQ(win.boxes.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("a.txt")));
  freeBytes = 1200;
  win.fileChoices = {FileChoice{Path("a.txt"), 2}};
  ops.Command(CM_SAVE_AS);
  EXPECT_EQ(win.boxes.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(Path("a.txt")));

  // Free space that cannot be told is no full disk: the write goes ahead.
  doc.SetFreeSpaceProbe([](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); });
  win.fileChoices = {FileChoice{Path("b.wvd"), 1}};
  ops.Command(CM_SAVE_AS);
  EXPECT_EQ(win.boxes.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(Path("b.wvd")));
}

int DiskFullOnWrite(WriteStep step) { return step == WriteStep::WriteData ? ENOSPC : 0; }

// A disk that fills up while the file is written (the free space looked enough before):
// Save and the text export leave the old files whole and no temporary file, and the
// data stays unsaved.
TEST_F(DocumentTest, ADiskFullDuringTheWriteKeepsTheOldFilesAndTheDataUnsaved) {
  Measure(50);
  const std::vector<std::uint8_t> oldData(1630, 7);
  const std::vector<std::uint8_t> oldText = {'o', 'l', 'd'};
  WriteAll(Path("run.wvd"), oldData);
  WriteAll(Path("run.txt"), oldText);
  SetWriteStepHook(DiskFullOnWrite);
  win.fileChoices = {FileChoice{Path("run.wvd"), 1}, FileChoice{Path("run.txt"), 2}};
  ops.Command(CM_SAVE_AS);
  ops.Command(CM_SAVE_AS);
  SetWriteStepHook(nullptr);

  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[0].text.find("No space left on device"), std::string::npos) << win.boxes[0].text;
  EXPECT_NE(win.boxes[1].text.find("No space left on device"), std::string::npos) << win.boxes[1].text;
  EXPECT_EQ(ReadAll(Path("run.wvd")), oldData);
  EXPECT_EQ(ReadAll(Path("run.txt")), oldText);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"run.txt", "run.wvd"}));
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(win.caption, "Marvane");
  EXPECT_EQ(ws.series.size(), 50u);
}

TEST_F(DocumentTest, AFolderTheStoredFieldCannotHoldIsKeptForTheSessionOnly) {
  const auto deep = dir.path() / std::string(70, 'd');
  const auto greek = dir.path() / "Ω";
  for (const auto& folder : {deep, greek}) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(folder);
    Measure(1);
    win.fileChoices = {FileChoice{folder / "a.wvd", 1}};
    ops.Command(CM_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(folder / "a.wvd"));
    EXPECT_EQ(ws.settings.display.dataDirectory.str(), "");  // never a cut or changed folder
    ops.Command(CM_SAVE_AS);
    EXPECT_EQ(win.fileRequests.back().directory, folder);  // but the next dialog opens there
  }
}

TEST_F(DocumentTest, StatusTextIsRestoredAfterSaving) {
  Measure(1);
  win.texts[ST_STATUS] = "   Pause";
  win.fileChoices = {FileChoice{Path("a.wvd"), 1}};
  ops.Command(CM_SAVE_AS);
  EXPECT_EQ(win.texts[ST_STATUS], "   Pause");
}

}  // namespace
}  // namespace marvane
