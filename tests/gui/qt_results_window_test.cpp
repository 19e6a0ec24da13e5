// The results window on the screen over a real SQLite store of a month's results (a few
// thousand), through the real store thread: the table's model fetching pages, the filter's
// controls, sorting by a header, a row's run opened by a double click, the control chart
// with its rules and the electrode's history drawn, the chosen row's record, and the audit
// trail's tab taking new entries as rows inserted. With MARVANE_GUIDE_PICTURES set to a
// folder the guide's pictures results-window.png, control-chart.png and electrode.png are
// saved there.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "dialog_controls.h"
#include "fake_window.h"
#include "lab_month.h"
#include "qt_text.h"
#include "results_window.h"
#include "results_window/control_chart_plot.h"
#include "results_window/store_thread.h"
#include "store/open_store.h"

using namespace marvane;

namespace {

class FixedClock final : public StoreClock {
 public:
  StoreTime Now() const override { return {1798761600, 60}; }
};

// A month in an SQLite store of a temporary folder, and the window's logic over it
// through the real store thread, its answers posted to the application.
struct Rig {
  Rig()
      : location{StoreEngine::Sqlite, (std::filesystem::path(temp.path().toStdString()) / "results.sqlite").string(),
                 "test"},
        thread([this] { return OpenResultsStore(location, clock); },
               [](std::function<void()> answer) {
                 QMetaObject::invokeMethod(qApp, std::move(answer), Qt::QueuedConnection);
               }),
        ports(win.ports()),
        ws(std::filesystem::path(temp.path().toStdString())),
        logic(ws, ports, thread) {
    StoreOpenResult opened = OpenResultsStore(location, clock);
    if (!opened || !test::FillLabMonth(*opened.store, {1798761600 + 7 * 3600, 60})) qFatal("no store");
    logic.SetRunOpener([this](const std::filesystem::path& file) {
      opened_.push_back(file);
      return true;
    });
  }
  ~Rig() { thread.Shutdown(); }
  QTemporaryDir temp;
  FixedClock clock;
  StoreLocation location;
  StoreThread thread;
  test::FakeWindow win;
  WindowPorts ports;
  Workspace ws;
  ResultsWindow logic;
  std::vector<std::filesystem::path> opened_;
};

constexpr int kMonthRows = test::kLabMonthDays * (3 + 2 + test::kLabMonthSamples);

int CountColor(const QImage& image, COLORREF color) {
  const QRgb wanted = qRgb(color.red(), color.green(), color.blue());
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted ? 1 : 0;
  return n;
}

void SavePicture(QWidget& window, const char* name) {
  if (const char* pictures = std::getenv("MARVANE_GUIDE_PICTURES")) {
    QTest::qWait(200);
    QVERIFY(window.grab().save(QString::fromUtf8(pictures) + "/" + name));
  }
}

}  // namespace

class QtResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void theTableFetchesItsRowsAndTheFilterFindsASite() {
    Rig rig;
    rig.logic.Refresh();
    ResultsWindowDialog dialog(rig.logic);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView* view = dialog.view();
    QTRY_COMPARE(dialog.model().rowCount(), kMonthRows);
    QTRY_COMPARE(Control<QLabel>(dialog, "status")->text(), QString("3,500 results"));
    QCOMPARE(dialog.model().headerData(0, Qt::Horizontal).toString(), QString("Sample"));
    // The newest first: the last day's rows, their texts once their page came.
    QTRY_COMPARE(dialog.model().data(dialog.model().index(0, kResultsSequence)).toString(), QString("Nitrate day 28"));
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), static_cast<int>(kResultsTime));
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A row far down shows "..." until its page has come.
    const QModelIndex far = dialog.model().index(kMonthRows - 1, kResultsSequence);
    const QString first = dialog.model().data(far).toString();
    QVERIFY(first == "..." || first == "Nitrate day 1");
    QTRY_COMPARE(dialog.model().data(far).toString(), QString("Nitrate day 1"));

    // The filter: a part of a site's name and a role, as typed.
    Control<QLineEdit>(dialog, "nameEdit")->setText("lake-n");
    QComboBox* role = Control<QComboBox>(dialog, "roleCombo");
    role->setCurrentIndex(role->findData("sample"));
    QTest::mouseClick(Control<QPushButton>(dialog, "b_find"), Qt::LeftButton);
    QTRY_COMPARE(dialog.model().rowCount(), test::kLabMonthDays * test::kLabMonthSamples / 12);
    QTRY_COMPARE(dialog.model().data(dialog.model().index(0, kResultsSample)).toString(), QString("Lake-North"));
    QCOMPARE(rig.logic.fields().name, std::string("lake-n"));
    QCOMPARE(rig.logic.fields().role, std::string("sample"));
    // A date that does not read: told, and the table stays.
    Control<QLineEdit>(dialog, "fromEdit")->setText("yesterday");
    QTest::mouseClick(Control<QPushButton>(dialog, "b_find"), Qt::LeftButton);
    QCOMPARE(rig.win.boxes.size(), std::size_t{1});
    QVERIFY(rig.win.boxes[0].text.starts_with("From: 'yesterday' is not a date"));
    QCOMPARE(dialog.model().rowCount(), test::kLabMonthDays * test::kLabMonthSamples / 12);
    Control<QLineEdit>(dialog, "fromEdit")->clear();

    // A header sorts by its column, again the other way.
    view->horizontalHeader()->sectionClicked(kResultsConcentration);
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), static_cast<int>(kResultsConcentration));
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QTRY_VERIFY(rig.logic.table().Counted() && rig.logic.table().Row(1) != nullptr);
    QCOMPARE(dialog.model().data(dialog.model().index(0, kResultsConcentration)).toString(),
             QtText(rig.logic.table().Cell(0, kResultsConcentration)));
    QVERIFY(rig.logic.table().Row(0)->record.result.concentration <=
            rig.logic.table().Row(1)->record.result.concentration);

    // A double click opens the row's run in the main window and closes the window.
    view->setCurrentIndex(dialog.model().index(0, 0));
    emit view->doubleClicked(dialog.model().index(0, 0));
    QCOMPARE(rig.opened_.size(), std::size_t{1});
    QVERIFY(rig.opened_[0].string().starts_with("/lab/sequences/day"));
    QVERIFY(rig.opened_[0].string().ends_with("-Lake-North.wvd"));
    QVERIFY(!dialog.isVisible());
  }

  void theChartShowsItsLimitsAndRulesAndTheElectrodeItsSlope() {
    Rig rig;
    rig.logic.Refresh();
    ResultsWindowDialog dialog(rig.logic);
    dialog.resize(1000, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(Control<QLabel>(dialog, "status")->text(), QString("3,500 results"));
    SavePicture(dialog, "results-window.png");

    Control<QTabWidget>(dialog, "tabs")->setCurrentIndex(1);
    QComboBox* charts = Control<QComboBox>(dialog, "chartCombo");
    QTRY_COMPARE(charts->count(), 2);
    QCOMPARE(charts->itemText(0), QString("Check 1e-4 at 1e-04 (28 results)"));
    QTRY_VERIFY(rig.logic.chart().ok);
    QPlainTextEdit* lines = Control<QPlainTextEdit>(dialog, "chartLines");
    QVERIFY(lines->toPlainText().startsWith("Limits: centre "));
    // Day 12 is 9 % high, over 3 s of the first 20 days: rejected, red on the chart.
    QVERIFY(lines->toPlainText().contains("Nitrate day 12, row 4: 109.0 %  1-2s, 1-3s, reject"));
    QTRY_VERIFY(CountColor(dialog.chartImage(), kChartRejectColor) > 0);
    QVERIFY(CountColor(dialog.chartImage(), kChartCentreColor) > 0);
    QVERIFY(CountColor(dialog.chartImage(), kChartInControlColor) > 0);
    // The limits in the fields; the lab's saved, the chart drawn with them.
    QLineEdit* centre = Control<QLineEdit>(dialog, "centreEdit");
    QVERIFY(!centre->text().isEmpty());
    centre->setText("100");
    Control<QLineEdit>(dialog, "sdEdit")->setText("1.5");
    QTest::mouseClick(Control<QPushButton>(dialog, "b_save_limits"), Qt::LeftButton);
    QTRY_VERIFY(rig.logic.chart().ok && rig.logic.chart().limits.set);
    QTRY_VERIFY(lines->toPlainText().startsWith("Limits: centre 100.00, s 1.50 (set by the lab)"));
    SavePicture(dialog, "control-chart.png");

    Control<QTabWidget>(dialog, "tabs")->setCurrentIndex(2);
    QTRY_VERIFY(rig.logic.electrode().ok);
    QCOMPARE(rig.logic.electrode().calibrations.size(), std::size_t{test::kLabMonthDays});
    QPlainTextEdit* electrode = Control<QPlainTextEdit>(dialog, "electrodeLines");
    QTRY_VERIFY(electrode->toPlainText().startsWith("28 calibrations; the last slope "));
    QVERIFY(electrode->toPlainText().contains("The electrode's slope is falling"));
    QVERIFY(CountColor(dialog.electrodeImage(), kChartInControlColor) > 0);
    SavePicture(dialog, "electrode.png");
    // One instrument alone, by its name.
    QComboBox* instrument = Control<QComboBox>(dialog, "electrodeInstrument");
    QTRY_COMPARE(instrument->count(), 3);
    instrument->setEditText("fia-2");
    QTest::mouseClick(Control<QPushButton>(dialog, "b_show_electrode"), Qt::LeftButton);
    QTRY_COMPARE(rig.logic.electrode().calibrations.size(), std::size_t{test::kLabMonthDays / 2});
  }

  // The row chosen shows its sequence's record; the audit trail's tab shows that
  // sequence's entries as soon as it opens, and an entry made since comes as a row
  // inserted after the others, the rows shown kept.
  void theAuditTabShowsTheRowsSequenceAndTakesNewEntriesAsRows() {
    Rig rig;
    {
      StoreOpenResult opened = OpenResultsStore(rig.location, rig.clock);
      QVERIFY(opened);
      std::vector<AuditEntry> entries;
      for (const char* file :
           {"/lab/sequences/day28/01_Std.wvd", "/lab/sequences/day27/01_Std.wvd", "/lab/sequences/day28/results.csv"}) {
        AuditEntry e = AuditChange(AuditAction::Created, AuditObject::File, file, "data file");
        StampAuditEntry(e, AuditAuthor{"jdoe", "Jane Doe"}, rig.clock.Now());
        entries.push_back(e);
      }
      QVERIFY(opened.store->AppendAudit(entries));
    }
    rig.logic.Refresh();
    ResultsWindowDialog dialog(rig.logic);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(dialog.model().data(dialog.model().index(0, kResultsSequence)).toString(), QString("Nitrate day 28"));
    dialog.view()->setCurrentIndex(dialog.model().index(0, 0));
    auto* record = Control<QPlainTextEdit>(dialog, "recordLines");
    QTRY_COMPARE(
        record->toPlainText(),
        QString("Record: Nitrate day 28, results version 1: /lab/sequences/day28/results.animl\nNot signed\n"));

    Control<QTabWidget>(dialog, "tabs")->setCurrentIndex(3);
    QTRY_COMPARE(dialog.auditModel().rowCount(), 2);
    QCOMPARE(dialog.auditModel().columnCount(), static_cast<int>(kAuditColumns));
    QCOMPARE(dialog.auditModel().headerData(kAuditName, Qt::Horizontal).toString(), QString("Printed name"));
    QCOMPARE(dialog.auditModel().data(dialog.auditModel().index(1, kAuditObject)).toString(),
             QString("file /lab/sequences/day28/results.csv"));
    QTRY_VERIFY(Control<QLabel>(dialog, "auditShown")->text().endsWith(": 2 entries"));

    QSignalSpy inserted(&dialog.auditModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&dialog.auditModel(), &QAbstractItemModel::modelReset);
    {
      StoreOpenResult opened = OpenResultsStore(rig.location, rig.clock);
      QVERIFY(opened);
      AuditEntry e = AuditChange(AuditAction::Modified, AuditObject::SequenceTable, "/lab/sequences/day28.csv",
                                 "row 3 Name", "River", "River-7");
      StampAuditEntry(e, AuditAuthor{"jdoe", "Jane Doe"}, rig.clock.Now());
      QVERIFY(opened.store->AppendAudit(std::vector<AuditEntry>{e}));
    }
    rig.logic.audit().Reload();
    QTRY_COMPARE(dialog.auditModel().rowCount(), 3);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(inserted[0][2].toInt(), 2);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(dialog.auditModel().data(dialog.auditModel().index(2, kAuditNewValue)).toString(), QString("River-7"));
  }

  // The chart in the screen's own pixels (run also with QT_SCALE_FACTOR=2): an image of the
  // label's size times the ratio, its margins grown by it, its frame one pixel wide.
  void theChartIsDrawnInTheScreensPixels() {
    Rig rig;
    rig.logic.Refresh();
    ResultsWindowDialog dialog(rig.logic);
    dialog.resize(1000, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Control<QTabWidget>(dialog, "tabs")->setCurrentIndex(1);
    QTRY_VERIFY(rig.logic.chart().ok);
    const QImage& image = dialog.chartImage();
    const QLabel* label = Control<QLabel>(dialog, "chartImage");
    const double ratio = dialog.devicePixelRatioF();
    QCOMPARE(image.devicePixelRatio(), ratio);
    QCOMPARE(image.width(), static_cast<int>(std::ceil(label->width() * ratio)));
    const TimePlotFrame f =
        LayOutControlChart(Rect{0, 0, image.width() - 1, image.height() - 1}, rig.logic.chart(), ratio);
    QCOMPARE(f.frame.left, static_cast<int>(std::lround(56 * ratio)));
    const int y = f.frame.top + 3;
    QCOMPARE(image.pixel(f.frame.left, y), qRgb(0, 0, 0));
    QVERIFY(image.pixel(f.frame.left + 1, y) != qRgb(0, 0, 0));
    QVERIFY(image.pixel(f.frame.left - 1, y) != qRgb(0, 0, 0));
  }
};

QTEST_MAIN(QtResultsWindowTest)
#include "qt_results_window_test.moc"
