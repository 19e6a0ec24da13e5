// The calibration window and the entry dialog on the screen: their controls found by
// name, the table edited in place, the buttons reaching the logic, the plot drawn, and
// OK of the entry dialog refusing what cannot stand. Also the report dialog's button.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "calibration_runs.h"
#include "calibration_settings_dialog.h"
#include "calibration_window.h"
#include "calibration_window/calibration_plot.h"
#include "fake_window.h"
#include "report_dialog.h"
#include "report_test_support.h"
#include "tabbed_lines.h"

using namespace marvane;

namespace {

// Finds a control by type and object name at any depth below parent. A control of that name but of
// another type counts as missing. The tests use the result without a null check because qFatal
// ends the program first.
template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  if (!child) qFatal("no control %s", name);
  return child;
}

// Answers the entry dialog as a standard of the given concentration.
test::FakeWindow::DialogScript Standard(std::string concentration) {
  // The concentration is captured by value because the script runs only later, when a click on Add
  // file opens the entry dialog. The role is not set here, so the script relies on the fields
  // starting out as a standard.
  return [concentration](DialogFields& f) {
    // The cast to a reference throws std::bad_cast if the script is handed the fields of some
    // other dialog.
    auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
    fields.concentration = concentration;
    // The answer is put through the check the fields carry. An empty message means nothing is
    // wrong, so true stands for OK.
    return fields.check(fields).empty();
  };
}

// Answers the entry dialog as a sample of that name.
test::FakeWindow::DialogScript Sample(std::string name) {
  return [name](DialogFields& f) {
    auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
    fields.role = CalibrationRole::Sample;
    fields.name = name;
    return fields.check(fields).empty();
  };
}

// Whether column's cells and heading lie wholly inside the table's viewport.
bool ColumnInView(const QTableWidget& table, int column) {
  // The position is relative to the viewport and goes negative once the table is scrolled right.
  // The right edge is the first pixel after the column, hence <= against the width.
  const int right = table.columnViewportPosition(column) + table.columnWidth(column);
  return table.columnViewportPosition(column) >= 0 && right <= table.viewport()->width();
}

// The window's logic on the started program's settings, with a fake window and a fresh folder.
struct Rig {
  // The order of these members matters, since they are built from top to bottom: folder needs
  // temp's path, ports come from window, and logic takes ws and ports. They are destroyed in
  // reverse, so logic goes first and the folder is removed from disk last.
  QTemporaryDir temp;
  std::filesystem::path folder{temp.path().toStdString()};
  Workspace ws = test::StartedWorkspace();
  test::FakeWindow window;
  WindowPorts ports = window.ports();
  CalibrationWindow logic{ws, ports};
};

// Keeps each message box in shown and answers OK at once, so a refused entry does not leave the
// test waiting in a modal box.
class Boxes : public MessageBoxService {
 public:
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    shown.push_back({text, caption, style});
    return IDOK;
  }
  std::vector<test::ShownBox> shown;
};

}  // namespace

class QtCalibrationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // One long session on a single window. The steps build on each other: row numbers, queued
  // answers and the count of message boxes all depend on what ran before, so a step moved or added
  // shifts the later expectations.
  void buttonsTableAndPlot() {
    Rig rig;
    const std::filesystem::path& folder = rig.folder;
    test::FakeWindow& window = rig.window;
    CalibrationWindow& logic = rig.logic;
    // The mean heights are 40, 99 and 158 mV. With concentrations a decade apart they lie exactly
    // on a line, which gives the slope checked below.
    test::WriteRun(folder / "low.wvd", {39, 41});
    test::WriteRun(folder / "mid.wvd", {99});
    test::WriteRun(folder / "high.wvd", {157, 159});

    CalibrationWindowDialog dialog(logic);
    dialog.resize(900, 640);
    dialog.show();
    // Visibility, layout and mouse clicks mean something only once the window is really on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("Calibration"));
    for (const char* name :
         {"b_new", "b_open", "b_save", "b_save_as", "b_add", "b_remove", "b_export", "b_print", "b_close"})
      QVERIFY(Child<QPushButton>(dialog, name)->isVisible());
    QCOMPARE(Child<QPushButton>(dialog, "b_add")->text(), QString("Add &file..."));

    // Add file: the open dialog, then the entry dialog, three times.
    for (const char* name : {"low.wvd", "mid.wvd", "high.wvd"}) {
      // The file choices and the entry dialog's answers are queued before the clicks, because one
      // click runs through both dialogs before it returns.
      window.fileChoices.push_back(FileChoice{folder / name, 1});
    }
    auto& script = window.dialogScripts[Dialog::CalibrationEntry];
    // These stand in the same order as the files above: the first answer goes with low.wvd, the
    // last with high.wvd.
    script.push_back(Standard("1e-4"));
    script.push_back(Standard("1e-3"));
    script.push_back(Standard("1e-2"));
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Child<QPushButton>(dialog, "b_add"), Qt::LeftButton);
    auto* table = Child<QTableWidget>(dialog, "entries");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("Concentration [mol/L]"));
    QCOMPARE(table->item(1, 4)->text(), QString("all"));
    // Column 5 holds the heights in use. Row 2 is high.wvd and all its peaks are selected, so both
    // heights appear.
    QCOMPARE(table->item(2, 5)->text(), QString("157.00, 159.00"));
    // The heights follow from the run and the peak selection, so they cannot be typed over, while
    // the concentration can.
    QVERIFY(!(table->item(2, 5)->flags() & Qt::ItemIsEditable));
    QVERIFY(table->item(2, 2)->flags() & Qt::ItemIsEditable);
    auto* results = Child<QPlainTextEdit>(dialog, "results");
    // From 1e-4 to 1e-2 is two decades and the mean rises from 40 to 158 mV, so the slope is (158
    // - 40) / 2 = 59.00.
    QVERIFY(results->toPlainText().contains("Slope S:\t59.00 +/- "));
    // Every label of the fit's lines ends before the tab stop, so the values stand in one
    // column ("Nernstian asymptote a:" is wider than the default stop).
    QCOMPARE(LineWithLabelPastTabStop(*results), QString());
    // The file by its name, the full path on hover.
    QCOMPARE(table->item(0, 0)->text(), QString("low.wvd"));
    QCOMPARE(table->item(0, 0)->toolTip(), QString::fromStdString((folder / "low.wvd").string()));

    // The results' tables: each value under its own heading, whole headings, and the
    // samples' concentrations in view at the window's default size.
    test::WriteRun(folder / "river.wvd", {99, 101});
    // The sample's mean height is 100 mV, just above the middle standard's 99. It becomes the
    // fourth entry, at row 3.
    window.fileChoices.push_back(FileChoice{folder / "river.wvd", 1});
    script.push_back(Sample("River"));
    QTest::mouseClick(Child<QPushButton>(dialog, "b_add"), Qt::LeftButton);
    auto* standards = Child<QTableWidget>(dialog, "standardsTable");
    auto* samples = Child<QTableWidget>(dialog, "samplesTable");
    QVERIFY(!results->toPlainText().contains("Mean height"));  // the tables are not in the text
    // One row for each standard, not for each peak: row 0 is 1e-4 with its two peaks 39 and 41 and
    // their mean 40.00.
    QCOMPARE(standards->rowCount(), 3);
    QCOMPARE(standards->horizontalHeaderItem(0)->text(), QString("Concentration [mol/L]"));
    QCOMPARE(standards->horizontalHeaderItem(1)->text(), QString("Peaks"));
    QCOMPARE(standards->item(0, 0)->text(), QString("1.000e-04"));
    QCOMPARE(standards->item(0, 1)->text(), QString("2"));
    QCOMPARE(standards->item(0, 2)->text(), QString("40.00"));
    QCOMPARE(samples->rowCount(), 1);
    QCOMPARE(samples->horizontalHeaderItem(3)->text(), QString("Concentration [mol/L]"));
    QCOMPARE(samples->horizontalHeaderItem(4)->text(), QString("SD [mol/L]"));
    QCOMPARE(samples->item(0, 0)->text(), QString("River"));
    // Table 1 of the logic is the samples table; the next test checks the order of the names.
    QCOMPARE(samples->item(0, 3)->text(), QString::fromStdString(logic.ResultTables()[1].rows[0][3]));
    // The sample lies 1 mV above the standard of 1e-3 on a slope of 59 mV per decade, so it comes
    // to about 1e-3 * 10^(1/59) = 1.04e-3.
    QVERIFY(samples->item(0, 3)->text().contains("e-03"));
    const QFontMetrics metrics(samples->horizontalHeader()->font());
    // All three tables are measured with the font of the samples' heading. The last column of each
    // is left out, and the text width alone is a lower bound because it counts no margins.
    for (const QTableWidget* shown : {samples, standards, table})
      for (int c = 0; c < shown->columnCount() - 1; ++c)
        QVERIFY(shown->columnWidth(c) >= metrics.horizontalAdvance(shown->horizontalHeaderItem(c)->text()));
    // The pending layout events have to run before positions are read, or the checks below could
    // see the geometry from before the sample was added.
    dialog.resize(900, 640);
    QCoreApplication::processEvents();
    QVERIFY2(ColumnInView(*samples, 3), qPrintable(QString::number(samples->viewport()->width())));
    // The samples' tab is the one shown, and their rows stand in it without scrolling.
    QVERIFY(samples->isVisible());
    auto* samplesPage = Child<QScrollArea>(dialog, "resultSamples");
    // The lower edge of the first row is carried from the table's own viewport into that of the
    // scroll area around it. If y is no greater than the area's height there, the row shows
    // without scrolling.
    const QPoint rowEnd = samples->viewport()->mapTo(
        samplesPage->viewport(), QPoint(0, samples->rowViewportPosition(0) + samples->rowHeight(0)));
    QVERIFY2(rowEnd.y() <= samplesPage->viewport()->height(), qPrintable(QString::number(rowEnd.y())));
    // Remove works on the current row, and row 3 is the sample. This also brings the table back to
    // the three standards that the following steps count on.
    table->setCurrentCell(3, 0);
    QTest::mouseClick(Child<QPushButton>(dialog, "b_remove"), Qt::LeftButton);
    QCOMPARE(samples->rowCount(), 0);

    // An edit in place reaches the logic; a refused one shows the value in force again.
    table->item(2, 4)->setText("2");
    // Setting an item's text raises the same change signal as typing into the cell. Peak numbers
    // count from 1, so "2" picks 159 out of 157 and 159.
    QCOMPARE(logic.calibration().entries[2].peakNumbers, std::vector<int>{2});
    QCOMPARE(table->item(2, 5)->text(), QString("159.00"));
    table->item(0, 2)->setText("none");
    // This counts the boxes of the whole session so far, so it also shows that none of the
    // accepted steps before raised one.
    QCOMPARE(window.boxes.size(), std::size_t{1});
    // The cell is written anew from the stored number, which is why it reads 1e-04 although 1e-4
    // was entered.
    QCOMPARE(table->item(0, 2)->text(), QString("1e-04"));
    QCOMPARE(logic.calibration().entries[0].concentration, 1e-4);

    // The unit and the model.
    auto* unit = Child<QLineEdit>(dialog, "unitEdit");
    // setText does not emit editingFinished, which Qt sends on Enter or loss of focus, so the test
    // emits it by hand to hand the unit over.
    unit->setText("mmol/L");
    emit unit->editingFinished();
    QCOMPARE(logic.calibration().concentrationUnit, std::string("mmol/L"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("Concentration [mmol/L]"));
    QTest::mouseClick(Child<QRadioButton>(dialog, "extendedRadio"), Qt::LeftButton);
    QCOMPARE(logic.calibration().model, CalibrationModel::Extended);
    QTest::mouseClick(Child<QRadioButton>(dialog, "lineRadio"), Qt::LeftButton);
    QCOMPARE(logic.calibration().model, CalibrationModel::Nernst);

    // The plot shows the standards in their colour.
    const QImage& plot = dialog.plotImage();
    QVERIFY(!plot.isNull());
    // One pixel of exactly this colour is enough, and both loops stop at the first hit.
    const QRgb blue = qRgb(kPlotStandardColor.red(), kPlotStandardColor.green(), kPlotStandardColor.blue());
    bool found = false;
    for (int y = 0; y < plot.height() && !found; ++y)
      for (int x = 0; x < plot.width() && !found; ++x) found = plot.pixel(x, y) == blue;
    QVERIFY(found);

    // Save as gives the window its file's name; Remove takes the selected row.
    window.fileChoices.push_back(FileChoice{folder / "nitrate.cal", 1});
    QTest::mouseClick(Child<QPushButton>(dialog, "b_save_as"), Qt::LeftButton);
    QCOMPARE(dialog.windowTitle(), QString("Calibration - [nitrate.cal]"));
    QVERIFY(std::filesystem::exists(folder / "nitrate.cal"));
    // Row 1 is mid.wvd. Once it is gone, high.wvd moves up from row 2 to row 1.
    table->setCurrentCell(1, 0);
    QTest::mouseClick(Child<QPushButton>(dialog, "b_remove"), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QString("high.wvd"));

    // The printer is replaced by a counter before the click. The lambda refers to the local
    // variable, so it may be called only while this test runs.
    int printed = 0;
    logic.SetPrinter([&](const CalibrationPrintRequest&) { ++printed; });
    QTest::mouseClick(Child<QPushButton>(dialog, "b_print"), Qt::LeftButton);
    QCOMPARE(printed, 1);
    // Close ends the dialog as accepted. The calibration belongs to the logic, which outlives the
    // dialog, so both remaining entries are still there.
    QTest::mouseClick(Child<QPushButton>(dialog, "b_close"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(logic.calibration().entries.size(), std::size_t{2});  // the calibration stays
  }

  void qualityTablesStandUnderTheirTitles() {
    Rig rig;
    const std::filesystem::path& folder = rig.folder;
    test::FakeWindow& window = rig.window;
    CalibrationWindow& logic = rig.logic;
    // Standards with replicates, a check right after the highest one whose third injection
    // gave no peak, then blanks (measured where the standards' peaks stand).
    const struct {
      const char* file;
      std::vector<double> heights;
      CalibrationRole role;
      const char* concentration;
      const char* name;
    } runs[] = {{"low.wvd", {39, 41}, CalibrationRole::Standard, "1e-4", ""},
                {"mid.wvd", {99}, CalibrationRole::Standard, "1e-3", ""},
                {"high.wvd", {157, 159}, CalibrationRole::Standard, "1e-2", ""},
                {"qc.wvd", {101, 98, 0}, CalibrationRole::Check, "1e-3", "QC"},
                {"blank.wvd", {30, 31}, CalibrationRole::Blank, "", ""}};
    for (const auto& run : runs) {
      test::WriteRun(folder / run.file, run.heights);
      window.fileChoices.push_back(FileChoice{folder / run.file, 1});
      window.dialogScripts[Dialog::CalibrationEntry].push_back([&run](DialogFields& f) {
        auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
        fields.role = run.role;
        fields.concentration = run.concentration;
        fields.name = run.name;
        return fields.check(fields).empty();
      });
    }
    CalibrationWindowDialog dialog(logic);
    dialog.resize(900, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (std::size_t i = 0; i < std::size(runs); ++i)
      QTest::mouseClick(Child<QPushButton>(dialog, "b_add"), Qt::LeftButton);
    QCOMPARE(logic.calibration().entries.size(), std::size(runs));
    QCoreApplication::processEvents();
    if (const char* keep = std::getenv("MARVANE_KEEP_WINDOW")) dialog.grab().save(keep);

    // Every table the logic gives as a table widget under its title, in the logic's order,
    // each cell as the logic has it, as high as its rows.
    const std::vector<ResultTable> tables = logic.ResultTables();
    std::vector<std::string> names;
    for (const ResultTable& t : tables) names.push_back(t.name);
    QCOMPARE(names, (std::vector<std::string>{"standards", "samples", "quality", "slope", "lackOfFit", "checks",
                                              "carryOver", "warnings"}));
    auto* results = Child<QPlainTextEdit>(dialog, "results");
    auto* tabs = Child<QTabWidget>(dialog, "resultTabs");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QString("Samples"));
    int below = -1;
    for (const ResultTable& t : tables) {
      auto* widget = Child<QTableWidget>(dialog, (t.name + "Table").c_str());
      auto* title = Child<QLabel>(dialog, (t.name + "Title").c_str());
      // The samples and the standards have a tab each; the quality tables share the third.
      const int tab = t.name == "samples" ? 0 : t.name == "standards" ? 1 : 2;
      if (tabs->currentIndex() != tab) below = -1;
      tabs->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      QVERIFY2(widget->isVisible() && title->isVisible(), t.name.c_str());
      QCOMPARE(title->text(), QString::fromStdString(t.title));
      QVERIFY2(title->geometry().bottom() <= widget->geometry().top(), t.name.c_str());
      QVERIFY2(title->geometry().top() > below, t.name.c_str());
      below = widget->geometry().bottom();
      QCOMPARE(widget->horizontalHeader()->isVisible(), !t.headings.empty());
      for (int c = 0; c < static_cast<int>(t.headings.size()); ++c)
        QCOMPARE(widget->horizontalHeaderItem(c)->text(), QString::fromStdString(t.headings[c]));
      QCOMPARE(widget->rowCount(), static_cast<int>(t.rows.size()));
      for (int r = 0; r < widget->rowCount(); ++r)
        for (int c = 0; c < static_cast<int>(t.rows[r].size()); ++c)
          QCOMPARE(widget->item(r, c)->text(), QString::fromStdString(t.rows[r][c]));
      QVERIFY2(widget->viewport()->height() >= widget->verticalHeader()->length(),
               qPrintable(QString("%1: %2 for %3")
                              .arg(t.name.c_str())
                              .arg(widget->viewport()->height())
                              .arg(widget->verticalHeader()->length())));
      // Not in the text as well.
      QVERIFY(!results->toPlainText().contains(QString::fromStdString(t.title + "\n")));
    }
    QCOMPARE(Child<QLabel>(dialog, "checksTitle")->text(), QString("Checks (limit +/- 5.0 %)"));
    QCOMPARE(Child<QTableWidget>(dialog, "checksTable")->item(0, 0)->text(), QString("QC"));
    QCOMPARE(Child<QTableWidget>(dialog, "carryOverTable")->item(0, 1)->text(), QString("Entry 3 (high.wvd)"));
    QCOMPARE(Child<QTableWidget>(dialog, "carryOverTable")->item(0, 4)->text(), QString("fail"));
    QCOMPARE(Child<QTableWidget>(dialog, "warningsTable")->rowCount(),
             static_cast<int>(logic.result().warnings.size()));
    QCOMPARE(Child<QTableWidget>(dialog, "qualityTable")->item(2, 0)->text(),
             QString("Limit of detection from the blanks:"));

    // Without the check its table leaves; the blanks, now right after the highest
    // standard, take its place in the carry-over's.
    auto* entries = Child<QTableWidget>(dialog, "entries");
    entries->setCurrentCell(3, 0);
    QTest::mouseClick(Child<QPushButton>(dialog, "b_remove"), Qt::LeftButton);
    tabs->setCurrentIndex(2);
    QVERIFY(!Child<QTableWidget>(dialog, "checksTable")->isVisible());
    QVERIFY(!Child<QLabel>(dialog, "checksTitle")->isVisible());
    QVERIFY(Child<QTableWidget>(dialog, "carryOverTable")->isVisible());
    QCOMPARE(Child<QTableWidget>(dialog, "carryOverTable")->item(0, 0)->text(), QString("Entry 4 (blank.wvd)"));
    QVERIFY(Child<QTableWidget>(dialog, "slopeTable")->isVisible());
    QVERIFY(Child<QTableWidget>(dialog, "carryOverTable")->geometry().top() >
            Child<QTableWidget>(dialog, "slopeTable")->geometry().bottom());
  }

  // The settings dialog shows every field of a settings record and gives back what was
  // typed, refusing on OK what the record's check refuses; the window's button opens it
  // over the calibration's settings.
  void settingsDialogShowsAndTakesEveryField() {
    Calibration lab = NewCalibration();
    lab.analysis.thresholdMv = 5;
    lab.charge = -1;
    lab.drift = DriftCorrection::Checks;
    CalibrationSettingsFields fields = SettingsFieldsOf(lab);
    fields.check = [](const CalibrationSettingsFields& shown) {
      Calibration probe;
      return TakeSettingsFields(shown, probe);
    };
    Boxes boxes;
    CalibrationSettingsDialog dialog(fields, boxes);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Calibration settings"));
    QCOMPARE(Child<QLineEdit>(dialog, "unitEdit")->text(), QString("mol/L"));
    QCOMPARE(Child<QComboBox>(dialog, "heightsBox")->currentIndex(), 1);  // the baseline
    QCOMPARE(Child<QComboBox>(dialog, "heightBox")->currentIndex(), 0);   // the maximum
    QCOMPARE(Child<QLineEdit>(dialog, "thresholdEdit")->text(), QString("5"));
    QCOMPARE(Child<QLineEdit>(dialog, "chargeEdit")->text(), QString("-1"));
    QVERIFY(Child<QCheckBox>(dialog, "driftCheck")->isChecked());
    QCOMPARE(Child<QLineEdit>(dialog, "slopeHighEdit")->text(), QString("105"));
    QCOMPARE(Child<QLineEdit>(dialog, "carryOverEdit")->text(), QString("1"));

    Child<QLineEdit>(dialog, "temperatureEdit")->setText("21,5");
    QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.shown.size(), std::size_t{1});
    QCOMPARE(boxes.shown[0].text,
             std::string("The temperature must be a number of degrees Celsius from -50 to 150. It is written with a "
                         "decimal point, not a comma."));
    QCOMPARE(boxes.shown[0].caption, std::string("Calibration settings"));
    QCOMPARE(fields.temperature, std::string("25"));  // nothing taken yet

    Child<QLineEdit>(dialog, "temperatureEdit")->setText("21.5");
    Child<QComboBox>(dialog, "heightsBox")->setCurrentIndex(2);
    Child<QComboBox>(dialog, "modelBox")->setCurrentIndex(1);
    Child<QLineEdit>(dialog, "carryOverEdit")->setText("2");
    QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(fields.temperature, std::string("21.5"));
    QCOMPARE(fields.heights, HeightRule::Activity);
    QCOMPARE(fields.model, CalibrationModel::Extended);
    QCOMPARE(fields.carryOver, std::string("2"));
    QVERIFY(static_cast<bool>(fields.check));

    Rig rig;
    CalibrationWindowDialog window(rig.logic);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CalibrationSettingsFields offered;
    rig.window.dialogScripts[Dialog::CalibrationSettings].push_back([&](DialogFields& f) {
      auto& shown = dynamic_cast<CalibrationSettingsFields&>(f);
      offered = shown;
      shown.unit = "mg/L";
      return true;
    });
    QTest::mouseClick(Child<QPushButton>(window, "b_settings"), Qt::LeftButton);
    QCOMPARE(offered.heights, HeightRule::Baseline);
    QCOMPARE(rig.logic.calibration().concentrationUnit, std::string("mg/L"));
    QCOMPARE(Child<QLineEdit>(window, "unitEdit")->text(), QString("mg/L"));
  }

  // At its default size of 900 x 640 the window shows every verdict of the sample day, the
  // samples corrected by its check (a note that wraps): on each tab every table whole,
  // each column in view and each row above the tab's bottom without scrolling, and on the
  // curve's tab the fit's lines whole beside the plot.
  void everyVerdictInViewAtTheDefaultSize() {
    Rig rig;
    rig.window.fileChoices.push_back(
        FileChoice{std::filesystem::path(MARVANE_SAMPLES) / "river" / "calibration.cal", 1});
    QVERIFY(rig.logic.Open());
    rig.window.dialogScripts[Dialog::CalibrationSettings].push_back([](DialogFields& f) {
      dynamic_cast<CalibrationSettingsFields&>(f).drift = DriftCorrection::Checks;
      return true;
    });
    QVERIFY(rig.logic.EditSettings());
    QVERIFY(rig.logic.result().ok);
    CalibrationWindowDialog dialog(rig.logic);
    dialog.resize(900, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(900, 640));
    auto* tabs = Child<QTabWidget>(dialog, "resultTabs");
    const char* pages[] = {"resultSamples", "resultStandards", "resultQuality"};
    int tables = 0;
    for (int tab = 0; tab < 3; ++tab) {
      tabs->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      auto* page = Child<QScrollArea>(dialog, pages[tab]);
      QCOMPARE(page->verticalScrollBar()->maximum(), 0);
      for (QTableWidget* table : page->findChildren<QTableWidget*>()) {
        if (!table->isVisible()) continue;
        ++tables;
        const QString name = table->objectName();
        for (int c = 0; c < table->columnCount(); ++c)
          QVERIFY2(ColumnInView(*table, c), qPrintable(name + " column " + QString::number(c)));
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        // Every cell's text whole: a long one wraps onto lines of its row.
        for (int r = 0; r < table->rowCount(); ++r) {
          for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            if (!item) continue;
            QVERIFY2(!QRegularExpression("^-0(\\.0*)?$").match(item->text()).hasMatch(), qPrintable(item->text()));
            const QRect text = table->fontMetrics().boundingRect(QRect(0, 0, table->columnWidth(c) - 6, 10000),
                                                                 Qt::TextWordWrap, item->text());
            QVERIFY2(text.height() <= table->rowHeight(r),
                     qPrintable(name + ": " + item->text() + " " + QString::number(table->rowHeight(r))));
          }
        }
        const QPoint bottom = table->mapTo(page->viewport(), QPoint(0, table->height()));
        QVERIFY2(bottom.y() <= page->viewport()->height(), qPrintable(name + " " + QString::number(bottom.y())));
      }
    }
    QVERIFY(tables >= 7);  // standards, samples, quality, slope, lack of fit, checks, carry-over
    QVERIFY(Child<QTableWidget>(dialog, "samplesTable")->item(1, 7)->text().startsWith("Heights divided by"));
    tabs->setCurrentIndex(3);
    QCoreApplication::processEvents();
    auto* results = Child<QPlainTextEdit>(dialog, "results");
    QVERIFY(results->isVisible());
    QCOMPARE(results->verticalScrollBar()->maximum(), 0);
    const QFontMetrics metrics(results->font());
    for (const QString& line : results->toPlainText().split('\n')) {
      const qsizetype tab = line.indexOf('\t');
      if (tab < 0) continue;  // a line of words wraps
      const int width =
          std::max(static_cast<int>(results->tabStopDistance()), metrics.horizontalAdvance(line.left(tab))) +
          metrics.horizontalAdvance(line.mid(tab + 1));
      QVERIFY2(width <= results->viewport()->width(), qPrintable(line));
    }
    auto* plot = Child<QLabel>(dialog, "plot");
    QVERIFY(plot->isVisible());
    QCOMPARE(dialog.plotImage().size(), plot->size() * plot->devicePixelRatio());
    if (const char* keep = std::getenv("MARVANE_KEEP_WINDOW")) dialog.grab().save(keep);
  }

  // Presses OK twice, first with an entry the check refuses and then with one it accepts. Only the
  // second may close the dialog and write to fields.
  void entryDialogChecksOnOk() {
    CalibrationEntryFields fields;
    fields.file = "river.wvd";
    fields.found = "3 peaks: 30.0, 69.5, 69.5 mV";
    fields.unit = "mg/L";
    int checks = 0;
    // Refuses a standard unless its concentration is "2" and accepts any other role. The counter
    // shows how often the dialog asks.
    fields.check = [&](const CalibrationEntryFields& shown) {
      ++checks;
      return shown.role == CalibrationRole::Standard && shown.concentration != "2" ? std::string("not so")
                                                                                   : std::string();
    };
    Boxes boxes;
    CalibrationEntryDialog dialog(fields, boxes);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Add to calibration"));
    QCOMPARE(Child<QLabel>(dialog, "fileLabel")->text(), QString("File: river.wvd"));
    QCOMPARE(Child<QLabel>(dialog, "foundLabel")->text(), QString("3 peaks: 30.0, 69.5, 69.5 mV"));
    QCOMPARE(Child<QLabel>(dialog, "unitLabel")->text(), QString("mg/L"));
    QVERIFY(Child<QRadioButton>(dialog, "standardRadio")->isChecked());
    QVERIFY(!Child<QLineEdit>(dialog, "nameEdit")->isEnabled());
    QCOMPARE(Child<QLineEdit>(dialog, "peaksEdit")->text(), QString("all"));

    // "1" is not the "2" that the check wants, so OK has to end in a message box with the dialog
    // still open.
    Child<QLineEdit>(dialog, "concentrationEdit")->setText("1");
    QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.shown.size(), std::size_t{1});
    QCOMPARE(boxes.shown[0].text, std::string("not so"));
    QCOMPARE(boxes.shown[0].caption, std::string("Add to calibration"));
    QCOMPARE(fields.concentration, std::string());  // nothing taken yet

    // Changing the role is what makes the entry acceptable. The concentration field is disabled
    // but was not cleared, and it must not stand in the way.
    QTest::mouseClick(Child<QRadioButton>(dialog, "sampleRadio"), Qt::LeftButton);
    QVERIFY(Child<QLineEdit>(dialog, "nameEdit")->isEnabled());
    QVERIFY(!Child<QLineEdit>(dialog, "concentrationEdit")->isEnabled());
    // The two bytes are one accented letter in UTF-8. Getting the same bytes back in fields.name
    // shows that the dialog returns UTF-8 and not a single-byte encoding.
    Child<QLineEdit>(dialog, "nameEdit")->setText("River \xC3\xA9");
    Child<QLineEdit>(dialog, "peaksEdit")->setText("2, 3");
    QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    // One call for each press of OK; typing and changing the role do not run the check.
    QCOMPARE(checks, 2);
    QCOMPARE(fields.role, CalibrationRole::Sample);
    QCOMPARE(fields.name, std::string("River \xC3\xA9"));
    QCOMPARE(fields.peaks, std::string("2, 3"));
  }

  void entryDialogOffersChecksAndBlanks() {
    // Each role enables the fields it needs: a check both, a blank neither.
    const struct {
      CalibrationRole role;
      const char* button;
      bool concentration, name;
    } cases[] = {
        {CalibrationRole::Standard, "standardRadio", true, false},
        {CalibrationRole::Sample, "sampleRadio", false, true},
        {CalibrationRole::Check, "checkRadio", true, true},
        {CalibrationRole::Blank, "blankRadio", false, false},
    };
    // OK is not pressed in this loop, so the fields need no check here.
    for (const auto& k : cases) {
      CalibrationEntryFields fields;
      fields.role = k.role;  // opens on the role given
      Boxes boxes;
      CalibrationEntryDialog dialog(fields, boxes);
      dialog.show();
      QVERIFY(Child<QRadioButton>(dialog, k.button)->isChecked());
      QCOMPARE(Child<QLineEdit>(dialog, "concentrationEdit")->isEnabled(), k.concentration);
      QCOMPARE(Child<QLineEdit>(dialog, "nameEdit")->isEnabled(), k.name);
    }
    CalibrationEntryFields fields;
    // A check that accepts everything leaves the result to the dialog alone. This part starts from
    // the default role and reaches the check role by a click, where the loop above opened on it.
    fields.check = [](const CalibrationEntryFields&) { return std::string(); };
    Boxes boxes;
    CalibrationEntryDialog dialog(fields, boxes);
    dialog.show();
    QTest::mouseClick(Child<QRadioButton>(dialog, "checkRadio"), Qt::LeftButton);
    QVERIFY(Child<QLineEdit>(dialog, "concentrationEdit")->isEnabled());
    QVERIFY(Child<QLineEdit>(dialog, "nameEdit")->isEnabled());
    Child<QLineEdit>(dialog, "concentrationEdit")->setText("1e-4");
    Child<QLineEdit>(dialog, "nameEdit")->setText("QC");
    QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(fields.role, CalibrationRole::Check);
    QCOMPARE(fields.concentration, std::string("1e-4"));
    QCOMPARE(fields.name, std::string("QC"));
  }

  void reportButtonAddsToTheCalibration() {
    test::ReportWindow w;
    ReportInputs inputs = w.Inputs();
    std::vector<std::string> steps;
    // The first callback saves the run and gives its path, the second adds that path. Both only
    // note their call, so the path needs no file behind it.
    inputs.calibration = {[&]() -> std::optional<std::filesystem::path> {
                            steps.push_back("save");
                            return std::filesystem::path("/runs/run.wvd");
                          },
                          [&](const std::filesystem::path& p) { steps.push_back("add " + p.string()); }};
    QtReportDialog dialog(inputs, {});
    dialog.show();
    auto* button = Child<QPushButton>(dialog, "addToCalibrationButton");
    QCOMPARE(button->text(), QString("&Add to calibration"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The order counts: the run is saved first, and the path that this returned is the one added.
    QCOMPARE(steps, (std::vector<std::string>{"save", "add /runs/run.wvd"}));
    QVERIFY(dialog.isVisible());
  }
};

// Supplies main with a QApplication and runs the slots above. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(QtCalibrationWindowTest)
#include "qt_calibration_window_test.moc"
