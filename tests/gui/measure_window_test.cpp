// The main window as a person uses it: menus, keys, buttons, message boxes, the surface.

#include "measure_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QtTest>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>

#include "client_area.h"
#include "data/data_file.h"
#include "help_window.h"
#include "measure/hardware_part.h"
#include "print/print_job.h"
#include "qt_text.h"
#include "sequence_window.h"
#include "workspace/commands.h"

using namespace marvane;

namespace {

struct Box {
  std::string text;
  std::uint16_t style;
};

// The stream iterators copy every byte, white space included, and binary mode leaves line ends
// alone. A file that cannot be opened gives an empty vector, so a comparison with expected bytes
// fails without an exception.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class MeasureWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Declared after dir_, so the window is destroyed while its folder still exists.
  std::unique_ptr<MeasureWindow> window_;
  std::vector<Box> boxes_;
  // Taken from the front, one for each box; with none left, a box is answered with IDCANCEL.
  std::deque<int> answers_;
  // An entry without a value stands for a cancelled dialog, and so does an empty queue.
  std::deque<std::optional<FileChoice>> files_;

  std::filesystem::path Path(const char* name) { return std::filesystem::path(dir_->path().toStdString()) / name; }

  // The hooks go in before SetUp(), so that a box raised during start-up is already caught. Tests
  // that need files in the folder at start-up reset the window, write them and call this again.
  void Open() {
    window_ = std::make_unique<MeasureWindow>(std::filesystem::path(dir_->path().toStdString()));
    window_->setBoxHook([this](const std::string& text, const std::string&, std::uint16_t style) {
      boxes_.push_back({text, style});
      // A box that no test expected gets an answer too, so the run goes on, and the box can still
      // be found in boxes_.
      if (answers_.empty()) return int{IDCANCEL};
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    });
    window_->setFileHook([this](FileDialogRequest& request, bool) -> std::optional<FileChoice> {
      if (files_.empty()) return std::nullopt;
      auto f = files_.front();
      files_.pop_front();
      // The chosen type goes back through the request as well as in the returned choice.
      if (f) request.typeIndex = f->typeIndex;
      return f;
    });
    window_->resize(900, 620);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->SetUp();
  }

  const Workspace& State() { return window_->controller().workspace(); }
  // Opens a data file of the curve and method given, as the operator does with File Open.
  void OpenCurve(const PointSeries& points, const MethodRecord& method, const char* name = "curve.wvd") {
    // The curve goes through a real file and the Open command, so a test starts from the state
    // that loading leaves, window title included.
    const std::vector<std::uint8_t> bytes = EncodeDataFile(points, method);
    {
      // The inner block closes the stream, which writes out its buffer before the window reads the
      // file.
      std::ofstream out(Path(name), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Assignment replaces whatever was queued before, so this file is the next one chosen.
    files_ = {FileChoice{Path(name), 1}};
    window_->menuAction(CM_OPEN)->trigger();
    QCOMPARE(State().series.size(), points.size());
  }

  QWidget* Client() { return window_->clientArea(); }
  const Rect& Plot() { return State().graph.plotRect(); }
  // The client column of time t (seconds) and the row of shown potential v (volts).
  int X(double t) { return Plot().left + static_cast<int>(std::lround(t * Plot().width() / 100.0)); }
  int Y(double v) { return Plot().bottom - static_cast<int>(std::lround((v + 1) * Plot().height() / 2.0)); }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(Client()->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(Client(), &e);
  }
  // A flat curve at 0.5 V, one point per second over the whole time axis, opened from a file
  // with a method whose potential axis runs from -1 to 1 V.
  void FlatCurve(double potentialShift = 0) {
    // A plot height that 20 divides makes the rows of round potentials exact.
    const int extra = (20 - Plot().height() % 20) % 20;
    if (extra) {
      window_->resize(window_->width(), window_->height() + extra);
      QTRY_COMPARE(Plot().height() % 20, 0);
    }
    PointSeries points;
    for (int i = 0; i <= 100; ++i) points.Append(DataPoint::Make(i, 0.5));
    MethodRecord method = DefaultMethodRecord();
    method.potentialMinText.set("-1");
    method.potentialMaxText.set("1 V");
    method.potentialShift = *Real48::FromDouble(potentialShift);
    OpenCurve(points, method);
  }

  // The id must be that of a label; for another kind of control the cast gives null.
  QString Text(int id) { return qobject_cast<QLabel*>(window_->control(id))->text(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The run journals of these windows stay in the test's folder, never the user's.
    qputenv("XDG_STATE_HOME", (dir_->path() + "/state").toUtf8());
    // Emptied before Open(), because SetUp() can already raise boxes and take answers.
    boxes_.clear();
    answers_.clear();
    files_.clear();
    Open();
  }
  // Only the window goes here; the folder stays until the next init() replaces it or the test
  // object ends.
  void cleanup() { window_.reset(); }

  void menusStandAsTheTableGivesThem() {
    QStringList popups;
    for (QAction* a : window_->menuBar()->actions()) popups << a->text();
    QCOMPARE(popups, (QStringList{"&File", "&Work", "&Range", "&Options", "Methods", "&Setup", "&Help"}));
    QCOMPARE(window_->menuAction(CM_OPEN)->text(), QString("&Open              F2"));
    QCOMPARE(window_->menuAction(CM_PRINT)->text(), QString("&Print               F5"));
    QCOMPARE(window_->menuAction(CM_RUN)->text(), QString("&Run              R"));
    QCOMPARE(window_->menuAction(CM_POTENTIAL_SHIFT)->text(), QString("&Potential shift      T"));
    QCOMPARE(window_->menuAction(CM_HELP_INDEX)->text(), QString("&Help index       F1"));
    QVERIFY(window_->menuAction(CM_STOP_IF_MAX_TIME)->isChecked());
    QVERIFY(window_->menuAction(CM_USING_VALVES)->isChecked());
    // Fresh settings: the methods menu holds the two commands, a separator and one method.
    QStringList methods;
    // A separator is written as "-", so that its place in the menu is compared too.
    for (QAction* a : window_->methodsMenu()->actions()) methods << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(methods, (QStringList{"&Insert method", "&Delete method", "-", "&0 - Standard"}));
    QVERIFY(window_->menuAction(519)->isChecked());
    QCOMPARE(window_->windowTitle(), QString("Marvane"));
  }

  // The driver's complaint about its settings is asked behind everything queued before and
  // comes back through the window's event loop, not while SetUp waits.
  void aSettingsComplaintAtStartUpComesThroughTheEventLoop() {
    // init() has already started a window without the settings file, so that one is dropped and
    // its boxes forgotten. The file and the answer must both be in place before Open() starts the
    // second.
    window_.reset();
    boxes_.clear();
    std::ofstream(Path("rtqdev.ini"), std::ios::binary) << "[sample]\r\nconcentration = 0,00005\r\n";
    answers_ = {IDNO};
    Open();
    // Waits with the event loop running, since the box may come only after SetUp() has returned.
    QTRY_COMPARE(boxes_.size(), std::size_t{1});
    QVERIFY2(boxes_[0].text.find("cannot use all of its settings in rtqdev.ini") != std::string::npos,
             boxes_[0].text.c_str());
    QVERIFY(boxes_[0].text.find("concentration = 0,00005") != std::string::npos);
  }

  // Every dialog the window's logic may ask for has a runner: a dialog without one would
  // answer Cancel to every request.
  void everyDialogOfTheTableHasARunner() {
    // The cast relies on the values of Dialog running from 0 to kDialogCount - 1 without gaps. A
    // failure prints the resource name of the dialog concerned.
    for (std::size_t i = 0; i < kDialogCount; ++i) {
      const auto dialog = static_cast<Dialog>(i);
      QVERIFY2(window_->HasDialog(dialog), std::string(DialogResource(dialog)).c_str());
    }
  }

  void aShortSettingsFileIsRefusedAndLeftAlone() {
    window_.reset();
    const std::vector<std::uint8_t> shortFile(100, 7);
    {
      std::ofstream out(Path("merkon.ini"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(shortFile.data()), 100);
    }
    // Built directly, without Open() or SetUp(): the constructor alone reads the settings, so
    // loadResult() is ready at once.
    MeasureWindow w(std::filesystem::path(dir_->path().toStdString()));
    QCOMPARE(int(w.loadResult().outcome), int(LoadOutcome::Failed));
    QVERIFY(w.loadResult().error.find(Path("merkon.ini").string()) != std::string::npos);
    QCOMPARE(ReadAll(Path("merkon.ini")), shortFile);
  }

  void fileTypesAreFoundAsTheDialogReportsThem() {
    // The table pads its texts with runs of spaces, while the dialog reports them with single
    // ones. Both spellings must find the same entry, and the index counts from 1.
    const QStringList types{"Measuring data   (*.wvd)", "Text file data      (*.txt)"};
    QCOMPARE(FileTypeIndex(types, "Measuring data (*.wvd)"), 1);
    QCOMPARE(FileTypeIndex(types, "Text file data (*.txt)"), 2);
    QCOMPARE(FileTypeIndex(types, "Text file data      (*.txt)"), 2);
  }

  // The real Save-as dialog, looked at while it is open, then cancelled.
  void saveAsOffersTheTypeChosenLastTime() {
    // Without the hook the window opens its real file dialog, which the timers below then operate.
    window_->setFileHook(nullptr);
    struct Seen {
      QString filter, suffix;
    };
    auto openAndLook = [&] {
      Seen seen;
      // Capturing by reference works here because trigger() does not return until the dialog has
      // closed, so seen is still alive when the timer fires.
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Read before the filter is changed, so it holds what the dialog offered on opening.
        seen = {dialog->selectedNameFilter(), dialog->defaultSuffix()};
        dialog->selectNameFilter("Text file data (*.txt)");  // the operator picks the text type
        // Qt sends this signal when a person picks a filter, not when code selects one, so the
        // test sends it itself.
        emit dialog->filterSelected("Text file data (*.txt)");
        dialog->reject();
      });
      window_->menuAction(CM_SAVE_AS)->trigger();
      return seen;
    };
    const Seen first = openAndLook();
    QCOMPARE(first.filter, QString("Measuring data (*.wvd)"));
    QCOMPARE(first.suffix, QString("wvd"));
    // The first dialog was cancelled after the text type was picked, so the choice of type must be
    // kept without a file having been saved.
    const Seen second = openAndLook();
    QCOMPARE(second.filter, QString("Text file data (*.txt)"));
    QCOMPARE(second.suffix, QString("txt"));
  }

  // A name longer than the system takes is refused in the real Save-as dialog with a
  // message, and the dialog stays open with the name; a short name then saves.
  void aFileNameTooLongIsRefusedWithAMessage() {
    window_->setFileHook(nullptr);
    boxes_.clear();
    // 252 letters and the 4 characters of ".wvd" make 256 bytes, one more than the limit of 255.
    const QString longName = QString(252, 'n') + ".wvd";  // 256 bytes
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      edit->setText(longName);
      // accept() is protected in QFileDialog, so it is called by name. The direct connection runs
      // it before the next line, and the box hook answers the refusal without waiting, so
      // isVisible() shows whether the dialog stayed open.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
      stayedOpen = dialog->isVisible();
      edit->setText("short.wvd");
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    window_->menuAction(CM_SAVE_AS)->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(boxes_[0].text),
             "The file name " + longName +
                 " is too long: it takes 256 bytes, and the system takes names of at most 255 bytes. Choose a "
                 "shorter name.");
    QVERIFY(std::filesystem::exists(Path("short.wvd")));
  }

  void toolbarControlsStandAtTheirPlaces() {
    auto* run = qobject_cast<QPushButton*>(window_->control(CM_RUN));
    QVERIFY(run);
    QCOMPARE(run->text(), QString("&Run"));
    QCOMPARE(run->geometry(), QRect(0, 22, 61, 25));
    QCOMPARE(qobject_cast<QPushButton*>(window_->control(CM_VALVES))->text(), QString("Va&lves"));
    auto* valve4 = qobject_cast<QCheckBox*>(window_->control(804));
    QCOMPARE(valve4->text(), QString("Valve 4"));
    QCOMPARE(valve4->geometry(), QRect(330, 48, 80, 20));
    QCOMPARE(window_->control(ST_CHARGE)->geometry(), QRect(560, 3, 140, 18));
  }

  // Each text of the top row shows whole its longest words, among them what a printout
  // leaves in the status field with a printer's name of 15 characters; the fields do not
  // overlap and all lie within the window's first width. A longer text ends in an
  // ellipsis, shows whole as the tooltip, and is kept whole.
  void theTopRowsTextsShowWhole() {
    const std::pair<int, std::string> longest[] = {
        {ST_STATUS, PrintedStatusText(1, "Laser_2nd_floor")},
        {ST_STATUS, PrintedStatusText(9, "Laser_2nd_floor")},
        {ST_JOURNAL, "No journal"},
        {ST_TIME, "1234.5 s"},
        {ST_POTENTIAL, "-1.234 V"},
        {ST_COUNT, "16300"},
        {ST_CHARGE, "Charge  -123.456 mVs"},
        {ST_RUN, kReloadingText},
        {ST_RUN, "Cycle 12 of 99, 1:48:12 left"},
    };
    for (const auto& [id, text] : longest) {
      auto* label = qobject_cast<QLabel*>(window_->control(id));
      window_->SetControlText(id, text);
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), text.c_str());
      QCOMPARE(Text(id), QtText(text));
      QVERIFY(label->toolTip().isEmpty());
    }
    int right = 0;
    for (int id = ST_STATUS; id <= ST_RUN; ++id) {
      const QRect r = window_->control(id)->geometry();
      QVERIFY2(r.left() > right, qPrintable(QString::number(id)));
      right = r.right();
    }
    QVERIFY(right < 900);

    const std::string longer = PrintedStatusText(12, "Laboratory_printer_in_room_214");
    window_->SetControlText(ST_STATUS, longer);
    auto* status = qobject_cast<QLabel*>(window_->control(ST_STATUS));
    QVERIFY(Text(ST_STATUS).endsWith(QChar(0x2026)));
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());
    QCOMPARE(status->toolTip(), QtText(longer));
    QCOMPARE(window_->ControlText(ST_STATUS), longer);
    window_->SetControlText(ST_STATUS, "");
  }

  // The help at a section starts there; Esc closes the help window.
  void helpAtASectionAndEscClosesIt() {
    window_->ShowHelpSection("report");
    HelpWindow* help = window_->helpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->browser()->source().fragment(), QString("report"));
    QTextBrowser* browser = help->browser();
    // The scroll may follow only once the text is laid out, hence the wait before looking at what
    // stands at the top.
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    const QTextCursor top = browser->cursorForPosition(QPoint(4, 4));
    QTextCursor block(top.block());
    bool reportHeading = false;
    // The heading may begin a little below the upper edge, so the block at the top and the two
    // after it are tried.
    for (int i = 0; i < 3 && !reportHeading; ++i, block.movePosition(QTextCursor::NextBlock))
      reportHeading = block.block().text() == "The peak report";
    QVERIFY2(reportHeading, qPrintable(top.block().text()));
    help->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(help));
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    // The index again from the top.
    window_->ShowHelpIndex();
    QVERIFY(window_->helpWindow()->isVisible());
    QCOMPARE(window_->helpWindow()->browser()->source().fragment(), QString());
    window_->helpWindow()->close();
  }

  void plainKeysActAsCommands() {
    // F1 opens the help at its index; a plain S stops and empties the status texts but the
    // point count, which tells the finished run's size.
    QTest::keyClick(window_.get(), Qt::Key_F1);
    QVERIFY(window_->helpWindow() && window_->helpWindow()->isVisible());
    QVERIFY(window_->helpWindow()->browser()->toPlainText().contains("Menu commands and keys"));
    // Filled in by hand, so that the S key has something to empty without a run.
    window_->SetControlText(ST_TIME, "12.0 s");
    window_->SetControlText(ST_COUNT, "12");
    window_->SetControlText(ST_RUN, "Cycle 1 of 3, 48 s left");
    // F1 has opened the help window, so the main window is made the active one again before the
    // next key.
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_S);
    QCOMPARE(Text(ST_TIME), QString(""));
    QCOMPARE(Text(ST_RUN), QString(""));
    QCOMPARE(Text(ST_COUNT), QString("12"));
    // Alt with a letter belongs to the menus; the buttons' underlined letters take no Alt key.
    QVERIFY(qobject_cast<QPushButton*>(window_->control(CM_RUN))->shortcut().isEmpty());
  }

  // Work > Sequence... opens the sequence window, not modal (where it stands is
  // qt_sequence_window_test's): the main window answers its keys meanwhile, and while the
  // sequence runs (here paused before its first row, the solution not yet in place) a
  // command that would change its method is refused with words. The window goes with the
  // main window.
  void theSequenceWindowIsNotModalAndTheMainWindowAnswers() {
    window_->menuAction(CM_SEQUENCE)->trigger();
    auto* sequence = window_->findChild<SequenceWindowDialog*>("SEQUENCE_WINDOW");
    QVERIFY(sequence && sequence->isVisible());
    QVERIFY(!sequence->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(sequence->button("b_add"), Qt::LeftButton);
    files_ = {FileChoice{Path("river.csv"), 1}};
    QTest::mouseClick(sequence->button("b_run"), Qt::LeftButton);  // the prompt: Cancel
    QCOMPARE(boxes_.back().text, std::string("Put Sample 1 (position 1) in place, then OK"));
    QCOMPARE(sequence->status()->text(), QString("Paused at row 1 of 1"));
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_M);
    QVERIFY(boxes_.back().text.starts_with("\"Measurement\" is refused while a sequence runs (Paused at row 1 of 1)"));
    QTest::keyClick(window_.get(), Qt::Key_F1);  // help is no change
    QVERIFY(window_->helpWindow() && window_->helpWindow()->isVisible());
    QCOMPARE(State().runState, RunState::Idle);
  }

  void theCloseBoxRunsTheCloseRoutine() {
    window_->close();
    // The object still exists after close(), so it can be asked; cleanup() deletes it.
    QVERIFY(window_->isDestroyed());
    QVERIFY(!std::filesystem::exists(Path("merkon.ini")));  // never written on exit
  }

  void newClearsTheLoadedCurve() {
    FlatCurve();
    QCOMPARE(window_->windowTitle(), QString("Marvane - [curve.wvd]"));
    window_->menuAction(CM_NEW)->trigger();
    QVERIFY(boxes_.empty());  // nothing unsaved: no question
    QVERIFY(State().series.empty());
    QCOMPARE(window_->windowTitle(), QString("Marvane"));
  }

  void configWriteWritesTheDefaults() {
    window_->menuAction(CM_CONFIG_WRITE)->trigger();
    const SettingsFile defaults = DefaultSettingsFile();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&defaults);
    // The file must equal the in-memory record byte for byte, so a change in the layout of
    // SettingsFile changes the file as well.
    QCOMPARE(ReadAll(Path("merkon.ini")), std::vector<std::uint8_t>(bytes, bytes + sizeof defaults));
  }

  void saveAsAndTheSaveButtonWriteTheCurve() {
    FlatCurve();
    files_ = {FileChoice{Path("run.wvd"), 1}};
    window_->menuAction(CM_SAVE_AS)->trigger();
    QCOMPARE(window_->windowTitle(), QString("Marvane - [run.wvd]"));
    // The curve was opened and saved unchanged, so both files must hold the same bytes.
    QCOMPARE(ReadAll(Path("run.wvd")), ReadAll(Path("curve.wvd")));
    // Removed so that its return shows that the Save button wrote it. The queue is empty by now
    // and would answer a file dialog with a cancel, so the save has to use the name the window
    // already holds.
    std::filesystem::remove(Path("run.wvd"));
    QTest::mouseClick(window_->control(CM_SAVE), Qt::LeftButton);  // titled: no dialog
    QVERIFY(files_.empty());
    QCOMPARE(ReadAll(Path("run.wvd")).size(), DataFileSize(101));
  }

  void namesOutsideAsciiShowAsTyped() {
    PointSeries points;
    points.Append(DataPoint::Make(0, 0.1));
    OpenCurve(points, DefaultMethodRecord(), "Messung_äöü_Ω.wvd");
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("Marvane - [Messung_äöü_Ω.wvd]"));
    files_ = {FileChoice{Path("Meß.wvd"), 1}};
    window_->menuAction(CM_SAVE_AS)->trigger();
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("Marvane - [Meß.wvd]"));
    QVERIFY(std::filesystem::exists(Path("Meß.wvd")));
  }

  void theGraphIsOnTheSurface() {
    // The plot rectangle is framed in black and filled with the background colour.
    const QImage& img = window_->surfaceImage();
    const int w = window_->clientArea()->width();
    const int h = window_->clientArea()->height();
    QCOMPARE(img.size(), QSize(w, h));
    QCOMPARE(QColor(img.pixel(70, 100)), QColor(Qt::black));
    QCOMPARE(QColor(img.pixel(w - 21, h - 26)), QColor(Qt::black));
    QCOMPARE(QColor(img.pixel(75, 105)), QColor(Qt::white));
  }

  void cursorsAndChargeWithTheMouse() {
    // The points are at 0.5 V and the method shifts them by 0.1 V, so the status line shows 0.600
    // V. The point count reads 10 at 10 s.
    FlatCurve(0.1);
    QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, QPoint(X(10), Y(0)));
    QCOMPARE(Text(ST_TIME), QString("10.0 s"));
    QCOMPARE(Text(ST_POTENTIAL), QString("0.600 V"));
    QCOMPARE(Text(ST_COUNT), QString("10"));
    // Ctrl with a click sets the second cursor. The charge is the area between the two: 2 s at 0.6
    // V makes 1.200 Vs.
    QTest::mouseClick(Client(), Qt::LeftButton, Qt::ControlModifier, QPoint(X(12), Y(0)));
    QCOMPARE(Text(ST_COUNT), QString("12"));
    QCOMPARE(Text(ST_CHARGE), QString("Charge  1.200 Vs"));
    // The cross of a cursor inverts the pixels under it; a repaint removes it.
    const QImage withCross = window_->surfaceImage();
    window_->controller().RepaintGraph();
    QVERIFY(window_->surfaceImage() != withCross);
    QCOMPARE(Text(ST_CHARGE), QString(""));
  }

  void shiftDragSetsTheZeroLevel() {
    FlatCurve();
    // The drag starts on the curve and moves five columns sideways in the same row, so the level
    // picked stays at 0.5 V and the shift must become -0.5 V to bring it to zero.
    const QPoint at(X(50), Y(0.5));
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseMove, at + QPoint(5, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseButtonRelease, at + QPoint(5, 0), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    const double shift = State().method().potentialShift.ToDouble();
    // One row is 2 V divided by the plot height, 0.004 V for 500 rows, and the result must be
    // closer than that.
    QVERIFY2(std::fabs(shift + 0.5) < 2.0 / Plot().height(), qPrintable(QString::number(shift)));
    // The new shift also reaches the method table, unlike the limits of a zoom.
    QCOMPARE(State().settings.image.table.records[0].potentialShift, State().method().potentialShift);
  }

  void rightDragZoomsAndDoubleClickRestores() {
    FlatCurve();
    // The drag runs from the upper left to the lower right corner of the new view: 20 to 60 s and
    // 0.8 to -0.2 V.
    Send(QEvent::MouseButtonPress, QPoint(X(20), Y(0.8)), Qt::RightButton, Qt::RightButton);
    Send(QEvent::MouseMove, QPoint(X(60), Y(-0.2)), Qt::NoButton, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, QPoint(X(60), Y(-0.2)), Qt::RightButton, Qt::NoButton);
    // A reference to the current method, so the same m shows the restored texts after the double
    // click.
    const MethodRecord& m = State().method();
    QCOMPARE(QString::fromStdString(m.timeMinText.str()), QString("20.0"));
    QCOMPARE(QString::fromStdString(m.timeMaxText.str()), QString("60.0 s"));
    QCOMPARE(QString::fromStdString(m.potentialMaxText.str()), QString("0.800 V"));
    QCOMPARE(QString::fromStdString(m.potentialMinText.str()), QString("-0.200"));
    // The axis takes the rounded value, not the exact one of the mouse column. On a plot 809
    // columns wide, 20 s falls on column 162, which is about 20.02 s.
    QCOMPARE(State().timeAxis.minValue, 20.0);
    QVERIFY(State().graph.zoomed());
    // The method table keeps the unzoomed texts.
    QCOMPARE(QString::fromStdString(State().settings.image.table.records[0].timeMaxText.str()), QString("100 s"));
    QTest::mouseDClick(Client(), Qt::LeftButton, Qt::NoModifier, QPoint(X(50), Y(0)));
    QCOMPARE(QString::fromStdString(m.timeMaxText.str()), QString("100 s"));
    QCOMPARE(QString::fromStdString(m.potentialMinText.str()), QString("-1"));
    QCOMPARE(State().timeAxis.maxValue, 100.0);
    QVERIFY(!State().graph.zoomed());
  }

  void graphSetupRepaintsInTheNewColour() {
    FlatCurve();
    // Counts the pixels of one colour in the row of the flat curve, without the frame at either
    // end and with alpha masked off. The surface is fetched on each call, so a count made after a
    // repaint sees the new picture.
    auto countColour = [&](QRgb c) {
      int n = 0;
      const QImage& img = window_->surfaceImage();
      for (int x = Plot().left + 1; x < Plot().right; ++x) n += (img.pixel(x, Y(0.5)) & 0xFFFFFF) == (c & 0xFFFFFF);
      return n;
    };
    QVERIFY(countColour(qRgb(255, 0, 0)) > Plot().width() / 2);
    // Cancel: the curve keeps its colour.
    window_->setDialogHook([](Dialog, DialogFields&) { return std::optional<bool>(false); });
    window_->menuAction(CM_GRAPH_SETUP)->trigger();
    QVERIFY(countColour(qRgb(255, 0, 0)) > Plot().width() / 2);
    window_->setDialogHook([](Dialog dialog, DialogFields& fields) -> std::optional<bool> {
      if (dialog != Dialog::GraphSetup) return std::nullopt;
      // The cast to a reference throws if the fields are of another type, so a wrong pairing of
      // dialog and fields does not pass unnoticed.
      dynamic_cast<GraphSetupFields&>(fields).style.lineColor = COLORREF::Rgb(0, 0, 255);
      return true;
    });
    window_->menuAction(CM_GRAPH_SETUP)->trigger();
    // No red may be left in the row: the whole curve has to be drawn again, not just what comes
    // after the change.
    QCOMPARE(countColour(qRgb(255, 0, 0)), 0);
    QVERIFY(countColour(qRgb(0, 0, 255)) > Plot().width() / 2);
  }
};

QTEST_MAIN(MeasureWindowTest)
#include "measure_window_test.moc"
