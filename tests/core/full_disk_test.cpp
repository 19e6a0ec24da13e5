// Save and text export on a disk that fills up while the file is written (the free
// space looked enough beforehand): the old files stay whole, no temporary file is left,
// and the data stays unsaved.

#include <gtest/gtest.h>

#include "app/document.h"
#include "common/atomic_file.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// Only the step that writes the data fails; the others get 0, so the failure comes in the middle
// of a save and not before it has begun.
int DiskFullOnWrite(WriteStep step) { return step == WriteStep::WriteData ? ENOSPC : 0; }

// Members are built in the order of their declarations: the folder and the fakes must stand before
// ws, ports, doc and run, which take them as arguments.
class FullDiskTest : public ::testing::Test {
 protected:
  FullDiskTest() : ws(dir.path()), ports(win.ports()), doc(ws, ports, ops), run(ws, ports) {
    doc.Register(ops.table);
    run.Register(ops.table);
    doc.SetUp();
    ws.document.dataModified = true;
    ws.document.untitled = true;
    for (int i = 0; i < 50; ++i) ws.series.Append(DataPoint::Make(i, 0.01 * i));
  }
  // The hook is set outside the fixture and outlives it, so it must go even when an assertion ends
  // the test early; a later test's writes would otherwise fail too.
  ~FullDiskTest() override { SetWriteStepHook(nullptr); }
  // Sorted, since a directory is listed in no particular order and the test compares the whole
  // list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder dir;
  test::FakeWindow win;
  test::FakeOperations ops;
  Workspace ws;
  WindowPorts ports;
  DocumentPart doc;
  RunControl run;
};

TEST_F(FullDiskTest, SaveAndExportKeepTheOldFilesAndTheDataUnsaved) {
  const std::vector<std::uint8_t> oldData(1630, 7);
  const std::vector<std::uint8_t> oldText = {'o', 'l', 'd'};
  test::WriteAll(dir.path() / "run.wvd", oldData);
  test::WriteAll(dir.path() / "run.txt", oldText);
  SetWriteStepHook(DiskFullOnWrite);

  // One choice for each of the two commands below, in this order: the data file first, then the
  // text.
  win.fileChoices = {FileChoice{dir.path() / "run.wvd", 1}, FileChoice{dir.path() / "run.txt", 2}};
  ops.Command(CM_SAVE_AS);
  ops.Command(CM_SAVE_AS);

  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[0].text.find("No space left on device"), std::string::npos) << win.boxes[0].text;
  EXPECT_NE(win.boxes[1].text.find("No space left on device"), std::string::npos) << win.boxes[1].text;
  EXPECT_EQ(test::ReadAll(dir.path() / "run.wvd"), oldData);
  EXPECT_EQ(test::ReadAll(dir.path() / "run.txt"), oldText);
  EXPECT_EQ(Names(), (std::vector<std::string>{"run.txt", "run.wvd"}));
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(win.caption, "Marvane");
  EXPECT_EQ(ws.series.size(), 50u);
}

}  // namespace
}  // namespace marvane
