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

// Save of data without a name opens Save as on the data file's type, also after a text
// export made the text type the one chosen last; Save always writes a data file.
TEST_F(DocumentTest, SaveOfANewRunOpensSaveAsOnTheDataTypeAfterATextExport) {
  Measure(2);
  win.fileChoices = {FileChoice{Path("first.txt"), kTextFileType}};
  ops.Command(CM_SAVE_AS);
  ASSERT_EQ(doc.saveTypeIndex(), kTextFileType);
  Measure(3);
  win.fileChoices = {FileChoice{Path("std-5e-6"), kDataFileType}};
  ops.Command(CM_SAVE);
  ASSERT_EQ(win.fileRequests.size(), 2u);
  EXPECT_EQ(win.fileRequests[1].typeIndex, kDataFileType);
  ASSERT_TRUE(ReadDataFile(Path("std-5e-6.wvd")));
  EXPECT_EQ(win.caption, "Marvane - [std-5e-6.wvd]");
  EXPECT_FALSE(ws.document.dataModified);
  // Save as itself still opens on the type chosen last.
  win.fileChoices = {std::nullopt};
  ops.Command(CM_SAVE_AS);
  EXPECT_EQ(win.fileRequests[2].typeIndex, kDataFileType);
}

// In Save as a typed suffix .wvd or .txt (any case) decides the type; a type chosen in the
// list with another suffix gets its own suffix added.
TEST_F(DocumentTest, TheTypedSuffixDecidesTheTypeAndOtherNamesGetTheTypesSuffix) {
  struct Case {
    const char* typed;
    int chosenType;
    const char* written;
    int writtenType;
  };
  const Case cases[] = {
      {"std-5e-6.wvd", kTextFileType, "std-5e-6.wvd", kDataFileType},
      {"RUN.WVD", kTextFileType, "RUN.WVD", kDataFileType},
      {"table.txt", kDataFileType, "table.txt", kTextFileType},
      {"run.5e-6", kDataFileType, "run.5e-6.wvd", kDataFileType},
      {"run.5e-6", kTextFileType, "run.5e-6.txt", kTextFileType},
      {"plain", kTextFileType, "plain.txt", kTextFileType},
      {"run.wvd.bak", kDataFileType, "run.wvd.bak.wvd", kDataFileType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const SaveTarget target = ResolveSaveTarget(Path(c.typed), c.chosenType);
    EXPECT_EQ(target.path, Path(c.written));
    EXPECT_EQ(target.typeIndex, c.writtenType);
    EXPECT_EQ(target.suffixAdded, std::string(c.typed) != c.written);
  }
  Measure(2);
  win.fileChoices = {FileChoice{Path("std-5e-6.wvd"), kTextFileType}};
  ops.Command(CM_SAVE_AS);
  EXPECT_TRUE(ReadDataFile(Path("std-5e-6.wvd")));
  EXPECT_EQ(doc.saveTypeIndex(), kDataFileType);
  EXPECT_FALSE(ws.document.dataModified);
  win.fileChoices = {FileChoice{Path("export"), kTextFileType}};
  ops.Command(CM_SAVE_AS);
  const std::vector<std::uint8_t> exported = ReadAll(Path("export.txt"));
  EXPECT_EQ(std::string(exported.begin(), exported.begin() + 9), "Marvane\r\n");
}

// A name with the suffix added may be another file: it is replaced only after a Yes.
TEST_F(DocumentTest, ANameWithTheSuffixAddedIsReplacedOnlyAfterAYes) {
  WriteAll(Path("old.wvd"), {1, 2, 3});
  Measure(2);
  for (const int answer : {IDNO, IDYES}) {
    win.boxes.clear();
    win.boxAnswers = {answer};
    win.fileChoices = {FileChoice{Path("old"), kDataFileType}};
    ops.Command(CM_SAVE_AS);
    ASSERT_EQ(win.boxes.size(), 1u);
    EXPECT_EQ(win.boxes[0].text, Path("old.wvd").string() + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(win.boxes[0].style, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    EXPECT_EQ(ReadDataFile(Path("old.wvd")).ok, answer == IDYES);
  }
}

// A text export never replaces a data file (under another name too, through a link):
// refused in words, with the file, the data and the caption as they were.
TEST_F(DocumentTest, ATextExportOverADataFileIsRefused) {
  Measure(2);
  win.fileChoices = {FileChoice{Path("x.wvd"), kDataFileType}};
  ops.Command(CM_SAVE_AS);
  ws.document.dataModified = true;
  const std::vector<std::uint8_t> saved = ReadAll(Path("x.wvd"));
  std::filesystem::create_symlink("x.wvd", Path("soft.txt"));
  std::filesystem::copy_file(Path("x.wvd"), Path("copy.txt"));
  for (const char* name : {"soft.txt", "copy.txt"}) {
    SCOPED_TRACE(name);
    win.boxes.clear();
    win.fileChoices = {FileChoice{Path(name), kTextFileType}};
    ops.Command(CM_SAVE_AS);
    ASSERT_EQ(win.boxes.size(), 1u);
    EXPECT_EQ(win.boxes[0].text, Path(name).string() +
                                     " is a data file of this program. A text export is not written over a data "
                                     "file; choose another name. Nothing was written.");
    EXPECT_EQ(ReadAll(Path("x.wvd")), saved);
    EXPECT_EQ(ReadAll(Path("copy.txt")), saved);
    EXPECT_EQ(win.caption, "Marvane - [x.wvd]");
    EXPECT_TRUE(ws.document.dataModified);
  }
}

// A failed Save as leaves the caption as it was, whatever it showed.
TEST_F(DocumentTest, AFailedSaveAsLeavesTheCaptionAsItWas) {
  Measure(2);
  std::filesystem::create_directory(Path("taken.wvd"));
  for (const char* caption : {"Marvane - [recovered]", "Marvane - [before.wvd]", "Marvane"}) {
    SCOPED_TRACE(caption);
    win.caption = caption;
    win.boxAnswers = {IDOK};
    win.fileChoices = {FileChoice{Path("taken.wvd"), kDataFileType}};
    ops.Command(CM_SAVE_AS);
    EXPECT_EQ(win.caption, caption);
    EXPECT_TRUE(ws.document.dataModified);
  }
}

// A name longer than the system takes is refused with a message; nothing is written.
TEST_F(DocumentTest, AFileNameTooLongForTheSystemIsRefusedWithAMessage) {
  Measure(2);
  const std::string name = std::string(252, 'n') + ".wvd";  // 256 bytes
  win.fileChoices = {FileChoice{dir.path() / name, kDataFileType}};
  ops.Command(CM_SAVE_AS);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, "The file name " + name +
                                   " is too long: it takes 256 bytes, and the system takes names of at most 255 "
                                   "bytes. Choose a shorter name. Nothing was written.");
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{});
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
