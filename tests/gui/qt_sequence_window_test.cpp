// The sequence window on the screen: the table edited in place and by its buttons (Add,
// Remove, Move up, Move down, Save, Open), a bad cell refused when it is typed, the view
// told only of the rows that changed, and a run on a system without a sample changer,
// which asks for each solution to be put in place.

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/data_file.h"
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

QString Cell(const SequenceWindowDialog& d, int row, int column) {
  return d.model()->index(row, column).data().toString();
}

// Types text into a cell as the operator does: the cell's editor opened, its text replaced,
// Enter.
void Type(SequenceWindowDialog& d, int row, int column, const QString& text) {
  QTableView* view = d.table();
  const QModelIndex index = d.model()->index(row, column);
  view->setCurrentIndex(index);
  view->edit(index);
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  QVERIFY2(editor != nullptr, "the cell opens no editor");
  editor->setText(text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits the text and closes the editor from the event loop; the editor
  // closed goes at once, so that the next cell's is the only one.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(view->viewport()->findChild<QLineEdit*>() == nullptr);
}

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
      Type(dialog, r, 0, rows[i][0]);
      Type(dialog, r, 1, rows[i][1]);
      Type(dialog, r, 2, rows[i][2]);
      Type(dialog, r, 3, "2");
      Type(dialog, r, 4, rows[i][3]);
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
    QCOMPARE(dialog.model()->rowCount(), 0);
    QVERIFY(!dialog.button("b_abort")->isEnabled());

    Click(dialog, "b_add");
    QCOMPARE(dialog.model()->rowCount(), 1);
    QCOMPARE(Cell(dialog, 0, 0), QString("sample"));
    QCOMPARE(Cell(dialog, 0, 1), QString("Sample 1"));
    QCOMPARE(Cell(dialog, 0, 3), QString("3"));
    QCOMPARE(Cell(dialog, 0, 4), QString("1"));
    // Edited in place: a standard with its concentration.
    Type(dialog, 0, 0, "standard");
    Type(dialog, 0, 1, "Std 1");
    Type(dialog, 0, 2, "1e-5");
    QCOMPARE(r.logic.rows()[0].concentration, std::optional<double>(1e-5));
    // Add copies the selected row onto the next position.
    dialog.table()->selectRow(0);
    Click(dialog, "b_add");
    Click(dialog, "b_add");
    QCOMPARE(dialog.model()->rowCount(), 3);
    QCOMPARE(Cell(dialog, 2, 4), QString("3"));
    QCOMPARE(Cell(dialog, 2, 0), QString("standard"));
    Type(dialog, 2, 1, "Last");

    // A cell that cannot be taken is told and shows its old text again.
    Type(dialog, 1, 3, "many");
    QCOMPARE(r.rig.win.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(r.rig.win.boxes[0].text),
             QString("Row 2: injections 'many' is not a whole number."));
    QCOMPARE(Cell(dialog, 1, 3), QString("3"));

    dialog.table()->selectRow(2);
    Click(dialog, "b_up");
    QCOMPARE(Cell(dialog, 1, 1), QString("Last"));
    QCOMPARE(dialog.table()->currentIndex().row(), 1);
    Click(dialog, "b_down");
    QCOMPARE(Cell(dialog, 2, 1), QString("Last"));
    dialog.table()->selectRow(1);
    Click(dialog, "b_remove");
    QCOMPARE(dialog.model()->rowCount(), 2);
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
    QCOMPARE(dialog.model()->rowCount(), 2);
    QCOMPARE(Cell(dialog, 0, 1), QString("Std 1"));
  }

  // Injections 0, position 256 and a concentration of -1e-5 are refused as they are typed,
  // each with its reason, and the cell keeps its old value.
  void aBadNumberIsRefusedWhenTyped() {
    QTemporaryDir temp;
    Rig r(std::filesystem::path(temp.path().toStdString()));
    SequenceWindowDialog dialog(r.logic);
    Click(dialog, "b_add");
    Type(dialog, 0, 0, "standard");
    Type(dialog, 0, 2, "1e-4");
    QVERIFY(r.rig.win.boxes.empty());
    const struct {
      int column;
      const char* typed;
      const char* told;
    } cases[] = {
        {kInjectionsColumn, "0", "Row 1: injections must be a whole number from 1 to 254."},
        {kPositionColumn, "256", "Row 1: position must be a whole number from 1 to 255."},
        {kConcentrationColumn, "-1e-5", "Row 1: the concentration must be a number above 0."},
    };
    for (const auto& c : cases) {
      const QString before = Cell(dialog, 0, c.column);
      const SequenceRow row = r.logic.rows()[0];
      const std::size_t boxes = r.rig.win.boxes.size();
      Type(dialog, 0, c.column, c.typed);
      QCOMPARE(r.rig.win.boxes.size(), boxes + 1);
      QCOMPARE(QString::fromStdString(r.rig.win.boxes.back().text), QString(c.told));
      QCOMPARE(Cell(dialog, 0, c.column), before);
      QVERIFY(r.logic.rows()[0] == row);
    }
  }

  // At 500 rows an edit tells the view of its row alone, a poll of a running sequence of
  // no row at all, and the row being measured is told when it is marked and unmarked.
  void theViewIsToldOnlyOfTheRowsThatChanged() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    {
      std::ofstream csv(folder / "long.csv", std::ios::binary);
      csv << "role,name,concentration,injections,position\r\n";
      for (int i = 1; i <= 500; ++i) csv << "sample,S" << i << ",,3," << (i % 255) + 1 << "\r\n";
    }
    Rig r(folder);
    SequenceWindowDialog dialog(r.logic);
    r.rig.win.fileChoices.push_back(FileChoice{folder / "long.csv", 1});
    Click(dialog, "b_open");
    SequenceTableModel* model = dialog.model();
    QCOMPARE(model->rowCount(), 500);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

    Type(dialog, 250, kNameColumn, "Edited");
    QCOMPARE(Cell(dialog, 250, kNameColumn), QString("Edited"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 250);
    QCOMPARE(changed[0][1].toModelIndex().row(), 250);
    // Add after it: one row inserted, after it.
    Click(dialog, "b_add");
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 251);
    QCOMPARE(reset.count(), 0);

    // Run: the first row is marked, then polls that change no row tell nothing.
    changed.clear();
    Click(dialog, "b_run");
    QTRY_COMPARE(r.rig.ws.runState, RunState::Measuring);
    QCOMPARE(model->marked(), std::optional<std::size_t>(0));
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant>& told : changed) {
      QCOMPARE(told[0].toModelIndex().row(), 0);
      QCOMPARE(told[1].toModelIndex().row(), 0);
    }
    changed.clear();
    const QString status = dialog.status()->text();
    for (int poll = 0; poll < 10; ++poll) {
      r.rig.clock.Set(r.rig.clock.NowMs() + 200.0);
      r.logic.Poll();
    }
    QVERIFY(dialog.status()->text().startsWith("Row 1 of 501"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);
    Click(dialog, "b_abort");
    QCOMPARE(model->marked(), std::optional<std::size_t>());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!status.isEmpty());
  }

  // The window is not modal: it stands beside the main window on a screen with room for
  // both (the tests' screen is 1920 x 1080), and Work > Sequence... shows the same window
  // again.
  void theWindowStandsBesideTheMainWindowAndIsNotModal() {
    QTemporaryDir temp;
    Rig r(std::filesystem::path(temp.path().toStdString()));
    QWidget main;
    main.setGeometry(40, 30, 900, 620);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SequenceWindowDialog& window = ShowSequenceWindow(&main, r.logic);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!window.frameGeometry().intersects(main.frameGeometry()));
    QCOMPARE(window.frameGeometry().left(), main.frameGeometry().right() + 1);
    QCOMPARE(window.frameGeometry().top(), main.frameGeometry().top());
    QCOMPARE(main.geometry(), QRect(40, 30, 900, 620));  // the main window as it was
    // Moved over the main window, it moves off again when a sequence starts.
    window.move(main.pos());
    Click(window, "b_add");
    r.rig.win.fileChoices.push_back(FileChoice{std::filesystem::path(temp.path().toStdString()) / "s.csv", 1});
    Click(window, "b_run");
    QVERIFY(r.logic.runner().active());
    QVERIFY(!window.frameGeometry().intersects(main.frameGeometry()));
    window.hide();
    QCOMPARE(&ShowSequenceWindow(&main, r.logic), &window);
    QVERIFY(window.isVisible());
    r.logic.Abort();
  }

  // The row being measured is marked and scrolled into view, and no row of the edits stays
  // selected: here the sequence goes on at row 301 of 500.
  void theRowMeasuredIsMarkedAndInView() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    Sequence rows;
    for (int i = 1; i <= 500; ++i) rows.push_back({SequenceRole::Sample, "S" + std::to_string(i), {}, 3, i % 255 + 1});
    QVERIFY(SaveSequence(folder / "long.csv", rows));
    // Rows 1 to 300 measured before.
    std::filesystem::create_directories(folder / "long");
    QVERIFY(SaveSequence(folder / "long" / kSequenceCopyName, rows));
    PointSeries run;
    run.Append(DataPoint::Make(0, 0.1));
    const std::vector<std::uint8_t> bytes = EncodeDataFile(run, DefaultMethodRecord());
    for (std::size_t i = 0; i < 300; ++i)
      std::ofstream(folder / "long" / RowFileName(i, rows[i]), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Rig r(folder);
    SequenceWindowDialog dialog(r.logic);
    dialog.resize(760, 560);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    r.rig.win.fileChoices.push_back(FileChoice{folder / "long.csv", 1});
    Click(dialog, "b_open");
    dialog.table()->selectRow(2);           // the row last edited
    r.rig.win.boxAnswers.push_back(IDYES);  // go on from row 301
    Click(dialog, "b_run");
    QCOMPARE(r.rig.win.boxes.back().text.find(" holds rows 1 to 300 of this sequence. Go on from row 301?") !=
                 std::string::npos,
             true);
    QCOMPARE(dialog.model()->marked(), std::optional<std::size_t>(300));
    const QModelIndex current = dialog.model()->index(300, 0);
    QVERIFY(dialog.table()->viewport()->rect().contains(dialog.table()->visualRect(current)));
    QVERIFY(current.data(Qt::BackgroundRole).isValid());
    QVERIFY(current.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(dialog.table()->selectionModel()->selectedRows().isEmpty());
    r.logic.Abort();
  }

  void aSystemWithoutAChangerAsksForEachSolution() {
    QTemporaryDir temp;
    const std::filesystem::path folder(temp.path().toStdString());
    Rig r(folder);
    r.rig.device.queryAnswers[SampleChangerModule] = 0.0;  // no sample changer
    SequenceWindowDialog dialog(r.logic);
    Click(dialog, "b_add");
    Type(dialog, 0, 1, "Well 7");
    Type(dialog, 0, 4, "4");
    r.rig.win.fileChoices.push_back(FileChoice{folder / "wells.csv", 1});
    r.rig.win.boxAnswers.push_back(IDCANCEL);  // not yet in place
    Click(dialog, "b_run");
    QCOMPARE(r.rig.win.boxes.back().text, std::string("Put Well 7 (position 4) in place, then OK"));
    QCOMPARE(r.rig.win.boxes.back().caption, std::string("Sequence"));
    QCOMPARE(r.rig.ws.runState, RunState::Idle);
    QCOMPARE(dialog.status()->text(), QString("Paused at row 1 of 1"));
    QCOMPARE(dialog.button("b_run")->text(), QString("Resume se&quence"));
    QVERIFY(!dialog.button("b_add")->isEnabled());
    QVERIFY(!(dialog.model()->flags(dialog.model()->index(0, 1)) & Qt::ItemIsEditable));

    // OK this time: the row's run begins, and the row is marked.
    r.rig.win.boxAnswers.push_back(IDOK);
    Click(dialog, "b_run");
    QCOMPARE(r.rig.win.boxes.back().text, std::string("Put Well 7 (position 4) in place, then OK"));
    QCOMPARE(r.rig.ws.runState, RunState::Measuring);
    for (const std::string& call : r.rig.device.log->Calls())  // nothing was sent to a changer
      QVERIFY(!call.starts_with("DevWriteValue(26"));
    QVERIFY(dialog.status()->text().startsWith("Row 1 of 1, 1:30 left"));  // three cycles of 30 s
    QVERIFY(dialog.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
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
    QCOMPARE(win.boxes.back().text, "The sequence is measured. Its results are in " + (folder / "river").string() +
                                        ": results.csv, results.animl, calibration.cal.");
    // The status keeps saying where the results are.
    QCOMPARE(dialog.status()->text(), QString::fromStdString("7 rows. Results in " + (folder / "river").string() +
                                                             ": results.csv, results.animl, calibration.cal"));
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
    // Print hands on the heading, the results as shown and the calibration to plot.
    std::optional<SequencePrintRequest> printed;
    logic.SetPrinter([&](const SequencePrintRequest& request) { printed = request; });
    Click(dialog, "b_print");
    QVERIFY(printed.has_value());
    QCOMPARE(printed->title, std::string("Results of the sequence: river.csv"));
    QVERIFY(printed->heading.starts_with("Sequence: river.csv\nPrinted: "));
    QVERIFY(printed->heading.ends_with("\nResults in " + (folder / "river").string() +
                                       ": results.csv, results.animl, calibration.cal\nSignatures:\n  Not signed\n"));
    QVERIFY(printed->results.table.rows == cells);
    QCOMPARE(printed->calibration, &logic.runner().results()->calibration);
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
