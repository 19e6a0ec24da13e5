// The sequence window on the screen: the table edited in place and by its buttons (Add,
// Remove, Move up, Move down, Save, Open), a bad cell refused, and a run on a system
// without a sample changer, which asks for each solution to be put in place.

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "fast_line.h"
#include "measure/run_control.h"
#include "part_rig.h"
#include "sequence_window.h"
#include "tabbed_lines.h"
#include "test_support.h"
#include "tray_line_rig.h"
#include "valves/valves_part.h"

using namespace marvane;

namespace {

struct Rig {
  explicit Rig(const std::filesystem::path& folder)
      : rig(folder), logic(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, folder / "state") {}
  test::PartRig rig;
  SequenceWindow logic;
};

QString Cell(const SequenceWindowDialog& d, int row, int column) { return d.table()->item(row, column)->text(); }

void Click(SequenceWindowDialog& d, const char* name) { QTest::mouseClick(d.button(name), Qt::LeftButton); }

// The simulated line with a tray (its positions' concentrations as given, a move of 1 s) on
// a fake clock, the sequence window over it.
struct TrayRig : test::TrayLineRig {
  TrayRig(const std::filesystem::path& f, const std::string& tray)
      : TrayLineRig(f, "move = 1\n" + tray, 5), folder(f) {}
  // Fills the table with rows of role, name, concentration and position, two injections each.
  void Fill(SequenceWindowDialog& dialog, const std::vector<std::array<const char*, 4>>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = static_cast<int>(i);
      Click(dialog, "b_add");
      dialog.table()->item(r, 0)->setText(rows[i][0]);
      dialog.table()->item(r, 1)->setText(rows[i][1]);
      dialog.table()->item(r, 2)->setText(rows[i][2]);
      dialog.table()->item(r, 3)->setText("2");
      dialog.table()->item(r, 4)->setText(rows[i][3]);
    }
  }
  // Runs the sequence saved as river.csv to its end.
  void RunToTheEnd(SequenceWindowDialog& dialog) {
    win.fileChoices.push_back(FileChoice{folder / "river.csv", 1});
    Click(dialog, "b_run");
    QVERIFY(logic.runner().active());
    for (int step = 0; step < 4000 && logic.runner().active(); ++step) {
      clock.Set(clock.NowMs() + 100.0);
      if (win.timerMs > 0) run.OnTimer(win.DueTick(clock));
      while (!loops.loops.empty()) loops.Read(device, clock);
      logic.Poll();
    }
    QVERIFY(!logic.runner().active());
  }

  std::filesystem::path folder;
  SequenceWindow logic{ws, ports, ops, device, clock, folder / "state"};
};

}  // namespace

class QtSequenceWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void tableEditorButtonsAndCells() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    Rig r(folder);
    SequenceWindowDialog dialog(r.logic);
    QCOMPARE(dialog.table()->rowCount(), 0);
    QVERIFY(!dialog.button("b_abort")->isEnabled());

    Click(dialog, "b_add");
    QCOMPARE(dialog.table()->rowCount(), 1);
    QCOMPARE(Cell(dialog, 0, 0), QString("sample"));
    QCOMPARE(Cell(dialog, 0, 1), QString("Sample 1"));
    QCOMPARE(Cell(dialog, 0, 3), QString("3"));
    QCOMPARE(Cell(dialog, 0, 4), QString("1"));
    // Edited in place: a standard with its concentration.
    dialog.table()->item(0, 0)->setText("standard");
    dialog.table()->item(0, 1)->setText("Std 1");
    dialog.table()->item(0, 2)->setText("1e-5");
    QCOMPARE(r.logic.rows()[0].concentration, std::optional<double>(1e-5));
    // Add copies the selected row onto the next position.
    dialog.table()->selectRow(0);
    Click(dialog, "b_add");
    Click(dialog, "b_add");
    QCOMPARE(dialog.table()->rowCount(), 3);
    QCOMPARE(Cell(dialog, 2, 4), QString("3"));
    QCOMPARE(Cell(dialog, 2, 0), QString("standard"));
    dialog.table()->item(2, 1)->setText("Last");

    // A cell that cannot be taken is told and shows its old text again.
    dialog.table()->item(1, 3)->setText("many");
    QCOMPARE(r.rig.win.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(r.rig.win.boxes[0].text),
             QString("Row 2: injections 'many' is not a whole number."));
    QCOMPARE(Cell(dialog, 1, 3), QString("3"));

    dialog.table()->selectRow(2);
    Click(dialog, "b_up");
    QCOMPARE(Cell(dialog, 1, 1), QString("Last"));
    QCOMPARE(dialog.table()->currentRow(), 1);
    Click(dialog, "b_down");
    QCOMPARE(Cell(dialog, 2, 1), QString("Last"));
    dialog.table()->selectRow(1);
    Click(dialog, "b_remove");
    QCOMPARE(dialog.table()->rowCount(), 2);
    QCOMPARE(Cell(dialog, 1, 1), QString("Last"));
    QVERIFY(dialog.windowTitle().endsWith(" *"));

    const std::filesystem::path file = folder / "river.csv";
    r.rig.win.fileChoices.push_back(FileChoice{file, 1});
    Click(dialog, "b_save");
    QCOMPARE(dialog.windowTitle(), QString("Sequence - river.csv"));
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    QCOMPARE(QString::fromStdString(text), QString("role,name,concentration,injections,position\r\n"
                                                   "standard,Std 1,1e-05,3,1\r\n"
                                                   "standard,Last,1e-05,3,3\r\n"));
    // Open reads it back into the table.
    r.logic.Remove(0);
    r.rig.win.boxAnswers.push_back(IDNO);  // the change is let go
    r.rig.win.fileChoices.push_back(FileChoice{file, 1});
    Click(dialog, "b_open");
    QCOMPARE(dialog.table()->rowCount(), 2);
    QCOMPARE(Cell(dialog, 0, 1), QString("Std 1"));
  }

  void aSystemWithoutAChangerAsksForEachSolution() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    Rig r(folder);
    r.rig.device.queryAnswers[SampleChangerModule] = 0.0;  // no sample changer
    SequenceWindowDialog dialog(r.logic);
    Click(dialog, "b_add");
    dialog.table()->item(0, 1)->setText("Well 7");
    dialog.table()->item(0, 4)->setText("4");
    r.rig.win.fileChoices.push_back(FileChoice{folder / "wells.csv", 1});
    r.rig.win.boxAnswers.push_back(IDCANCEL);  // not yet in place
    Click(dialog, "b_run");
    QCOMPARE(r.rig.win.boxes.back().text, std::string("Put Well 7 (position 4) in place, then OK"));
    QCOMPARE(r.rig.win.boxes.back().caption, std::string("Sequence"));
    QCOMPARE(r.rig.ws.runState, RunState::Idle);
    QCOMPARE(dialog.status()->text(), QString("Paused at row 1 of 1"));
    QCOMPARE(dialog.button("b_run")->text(), QString("Resume se&quence"));
    QVERIFY(!dialog.button("b_add")->isEnabled());
    QVERIFY(!(dialog.table()->item(0, 1)->flags() & Qt::ItemIsEditable));

    // OK this time: the row's run begins, and the row is marked.
    r.rig.win.boxAnswers.push_back(IDOK);
    Click(dialog, "b_run");
    QCOMPARE(r.rig.win.boxes.back().text, std::string("Put Well 7 (position 4) in place, then OK"));
    QCOMPARE(r.rig.ws.runState, RunState::Measuring);
    for (const std::string& call : r.rig.device.log->Calls())  // nothing was sent to a changer
      QVERIFY(!call.starts_with("DevWriteValue(26"));
    QVERIFY(dialog.status()->text().startsWith("Row 1 of 1, 1:30 left"));  // three cycles of 30 s
    QVERIFY(dialog.table()->item(0, 0)->background() != QBrush());
    QVERIFY(std::filesystem::exists(folder / "state" / kRunningSequenceNote));

    Click(dialog, "b_abort");
    QCOMPARE(r.rig.ws.runState, RunState::Idle);
    QCOMPARE(r.rig.win.boxes.back().text, std::string("The sequence was aborted at row 1 of 1."));
    QVERIFY(!std::filesystem::exists(folder / "state" / kRunningSequenceNote));
    QVERIFY(dialog.button("b_add")->isEnabled());
  }

  // Seven rows on the simulated line with a tray, on a fake clock: the results appear in
  // the window. With MARVANE_GUIDE_PICTURES set to a folder, the window is saved there as
  // the guide's picture sequence-window.png.
  void aSequenceOnTheSimulatedTrayShowsItsResults() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    // An electrode that follows at once, so that the guide's picture shows a slope near
    // Nernst's: the fast line's peaks are too short for the usual response time.
    TrayRig t(folder,
              "1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n4 = 1e-2\n5 = 1e-4\n6 = 3e-5\n7 = 3e-4\n[electrode]\nresponse = 0\n");
    SequenceWindow& logic = t.logic;
    test::FakeWindow& win = t.win;
    SequenceWindowDialog dialog(logic);
    t.Fill(dialog, {{"standard", "Std 1", "1e-5", "1"},
                    {"standard", "Std 2", "1e-4", "2"},
                    {"standard", "Std 3", "1e-3", "3"},
                    {"standard", "Std 4", "1e-2", "4"},
                    {"check", "Check", "1e-4", "5"},
                    {"sample", "River", "", "6"},
                    {"sample", "Well", "", "7"}});
    t.RunToTheEnd(dialog);
    QCOMPARE(win.boxes.back().text, std::string("The sequence is measured."));
    const QString results = dialog.results()->toPlainText();
    QVERIFY(results.startsWith("Results of the sequence (7 rows)"));
    QVERIFY(results.contains("\nSlope check\t"));
    // The rows in a table, each value in its own column under its heading.
    const QTableWidget* table = dialog.resultsTable();
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 12);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Name"));
    QCOMPARE(table->horizontalHeaderItem(5)->text(), QString("Concentration (mol/L)"));
    QCOMPARE(table->horizontalHeaderItem(11)->text(), QString("Flags"));
    const std::vector<std::vector<std::string>> cells = logic.ResultsShown()->table.rows;
    QCOMPARE(table->item(6, 0)->text(), QString("Well"));
    QCOMPARE(table->item(6, 1)->text(), QString("sample"));
    QCOMPARE(table->item(6, 2)->text(), QString("7"));
    QCOMPARE(table->item(6, 3)->text(), QString("2"));
    QCOMPARE(table->item(6, 5)->text(), QString::fromStdString(cells[6][5]));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);  // read only
    // Aligned: every heading whole, so each column is at least as wide as its title.
    const QFontMetrics metrics(table->horizontalHeader()->font());
    for (int c = 0; c < table->columnCount() - 1; ++c)
      QVERIFY(table->columnWidth(c) >= metrics.horizontalAdvance(table->horizontalHeaderItem(c)->text()));
    QVERIFY(dialog.button("b_print")->isEnabled());
    QVERIFY(std::filesystem::exists(folder / "river" / "results.animl"));
    if (const char* pictures = std::getenv("MARVANE_GUIDE_PICTURES")) {
      dialog.resize(900, 640);
      dialog.show();
      QVERIFY(dialog.grab().save(QString::fromUtf8(pictures) + "/sequence-window.png"));
    }
  }

  // The results' lines in a large font (a screen scaled up): every label still ends before
  // the tab stop, so the values stand in one column.
  void theResultsValuesStandInOneColumnWhateverTheFont() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    TrayRig t(folder, "1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n");
    SequenceWindowDialog dialog(t.logic);
    QFont large = dialog.results()->font();
    large.setPointSizeF(large.pointSizeF() * 2.5);
    dialog.results()->setFont(large);
    t.Fill(
        dialog,
        {{"standard", "Std 1", "1e-5", "1"}, {"standard", "Std 2", "1e-4", "2"}, {"standard", "Std 3", "1e-3", "3"}});
    t.RunToTheEnd(dialog);
    QVERIFY(dialog.results()->toPlainText().contains("\nSlope check\t"));
    QCOMPARE(LineWithLabelPastTabStop(*dialog.results()), QString());
  }
};

QTEST_MAIN(QtSequenceWindowTest)
#include "qt_sequence_window_test.moc"
