// What the sequence window's logic tells its table's view after each kind of edit of the
// rows: a cell its row, a move two rows, Add and Remove the row inserted or removed, Open
// and edits let go the whole table, a refused cell and a poll nothing; and what two edits
// before the view takes them come to.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "part_rig.h"
#include "sequence_window/sequence_window_logic.h"
#include "sequence_window/table_change.h"
#include "test_support.h"

namespace marvane {

void PrintTo(const TableChange& c, std::ostream* os) {
  static const char* const kKinds[] = {"None", "Insert", "Remove", "Cells", "Reset"};
  *os << kKinds[c.kind] << " " << c.first << ".." << c.last;
}

namespace {

// The window's logic over a sequence of 500 samples read from river.csv.
struct Table {
  Table() {
    std::ofstream csv(file, std::ios::binary);
    csv << kSequenceHeader << "\r\n";
    for (int i = 1; i <= 500; ++i) csv << "sample,S" << i << ",,3," << (i % 255) + 1 << "\r\n";
    csv.close();
    rig.win.fileChoices.push_back(FileChoice{file, 1});
    EXPECT_TRUE(window.Open());
    EXPECT_EQ(window.TakeTableChange().kind, TableChange::Reset);
  }
  test::TempFolder folder;
  std::filesystem::path file = folder.path() / "river.csv";
  test::PartRig rig{folder.path()};
  SequenceWindow window{rig.ws, rig.ports, rig.ops, rig.device, rig.clock, {}};
};

struct EditCase {
  const char* name;
  std::function<void(Table&)> edit;
  TableChange told;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class SequenceTableChange : public ::testing::TestWithParam<EditCase> {};

TEST_P(SequenceTableChange, TellsOnlyWhatChanged) {
  Table t;
  GetParam().edit(t);
  EXPECT_EQ(t.window.TakeTableChange(), GetParam().told);
  EXPECT_EQ(t.window.TakeTableChange(), TableChange{});  // taken once
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SequenceTableChange,
    ::testing::Values(
        EditCase{"Nothing", [](Table&) {}, {}},
        EditCase{"ACell",
                 [](Table& table) { table.window.SetCell(250, kInjectionsColumn, "5"); },
                 {TableChange::Cells, 250, 250}},
        EditCase{"ACellToItsOwnText", [](Table& table) { table.window.SetCell(250, kInjectionsColumn, "3"); }, {}},
        EditCase{"ARefusedCell", [](Table& table) { table.window.SetCell(250, kInjectionsColumn, "0"); }, {}},
        EditCase{"MovedUp", [](Table& table) { table.window.MoveUp(11); }, {TableChange::Cells, 10, 11}},
        EditCase{"MovedDown", [](Table& table) { table.window.MoveDown(499); }, {}},  // the last row stays
        EditCase{"TwoCellsApart",
                 [](Table& table) {
                   table.window.SetCell(3, kNameColumn, "a");
                   table.window.SetCell(7, kNameColumn, "b");
                 },
                 {TableChange::Cells, 3, 7}},
        EditCase{"AddedAfterARow", [](Table& table) { table.window.Add(41); }, {TableChange::Insert, 42, 42}},
        EditCase{"AddedAtTheEnd",
                 [](Table& table) { table.window.Add(std::string::npos); },
                 {TableChange::Insert, 500, 500}},
        EditCase{"Removed", [](Table& table) { table.window.Remove(0); }, {TableChange::Remove, 0, 0}},
        EditCase{"RemovedAndEdited",
                 [](Table& table) {
                   table.window.Remove(5);
                   table.window.SetCell(100, kNameColumn, "x");
                 },
                 {TableChange::Reset, 0, 0}},
        EditCase{"EditsLetGo",
                 [](Table& table) {
                   table.window.SetCell(100, kNameColumn, "x");
                   table.window.TakeTableChange();
                   table.rig.win.boxAnswers.push_back(IDNO);  // not saved: the file's rows again
                   table.window.CanClose();
                 },
                 {TableChange::Reset, 0, 0}},
        EditCase{"OpenedAgain",
                 [](Table& table) {
                   table.rig.win.fileChoices.push_back(FileChoice{table.file, 1});
                   table.window.Open();
                 },
                 {TableChange::Reset, 0, 0}}));

TEST(SequenceTableChanges, TwoEditsBeforeTheViewTakesThemComeToOne) {
  using C = TableChange;
  EXPECT_EQ(Then({}, {C::Cells, 4, 4}), (C{C::Cells, 4, 4}));
  EXPECT_EQ(Then({C::Insert, 2, 2}, {}), (C{C::Insert, 2, 2}));
  EXPECT_EQ(Then({C::Cells, 9, 9}, {C::Cells, 2, 3}), (C{C::Cells, 2, 9}));
  EXPECT_EQ(Then({C::Insert, 2, 2}, {C::Cells, 2, 2}).kind, C::Reset);
  EXPECT_EQ(Then({C::Cells, 2, 2}, {C::Remove, 2, 2}).kind, C::Reset);
  EXPECT_EQ(Then({C::Insert, 2, 2}, {C::Insert, 3, 3}).kind, C::Reset);
}

}  // namespace
}  // namespace marvane
