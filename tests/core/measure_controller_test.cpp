#include "app/measure_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/sha256.h"
#include "data/data_file.h"
#include "fake_audit_trail.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_store_service.h"
#include "fake_window.h"
#include "recording_device.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : controller(host.ports(), dir.path(), device, loops, clock, dir.path() / "state", store) {
    loops.device = &device;
  }
  void Start() {
    ASSERT_NE(controller.Construct().outcome, LoadOutcome::Failed);
    controller.OnSize(900, 600);
    controller.SetUp();
  }
  std::filesystem::path Path(const char* name) const { return dir.path() / name; }

  test::TempFolder dir;
  test::FakeWindow host;
  test::RecordingDevice device;
  test::FakeReadingLoops loops;
  test::FakeClock clock;
  test::FakeStoreService store;
  MeasureController controller;
};

TEST_F(ControllerTest, FirstStartShowsTheDefaultsAndConfigWriteStoresThem) {
  Start();
  EXPECT_EQ(controller.workspace().runState, RunState::Idle);
  EXPECT_FALSE(controller.workspace().document.dataModified);
  EXPECT_TRUE(controller.workspace().document.untitled);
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
  EXPECT_EQ(controller.workspace().timeAxis.maxValue, 300.0);
}

TEST_F(ControllerTest, OptionsToggle) {
  Start();
  controller.Command(CM_USING_VALVES);
  EXPECT_EQ(controller.workspace().settings.display.usingValves, 0);
  EXPECT_FALSE(host.menuChecks[CM_USING_VALVES]);
  controller.Command(CM_USING_VALVES);
  EXPECT_EQ(controller.workspace().settings.display.usingValves, 1);
  EXPECT_TRUE(host.menuChecks[CM_USING_VALVES]);
}

TEST_F(ControllerTest, EveryMenuCommandOfTheBuiltPartsReachesItsPart) {
  Start();
  const int shown = host.surfaceShown;
  // Graph setup runs its dialog and repaints; Cancel keeps the style.
  controller.Command(CM_GRAPH_SETUP);
  EXPECT_EQ(host.dialogsRun, std::vector<Dialog>{Dialog::GraphSetup});
  EXPECT_GT(host.surfaceShown, shown);
  // A graph setup with OK takes the dialog's style.
  host.dialogScripts[Dialog::GraphSetup].push_back([](DialogFields& f) {
    dynamic_cast<GraphSetupFields&>(f).style.axisParts.set(4);
    return true;
  });
  controller.Command(CM_GRAPH_SETUP);
  EXPECT_EQ(controller.workspace().settings.display.graphStyle.axisParts.get(), 4);
  // The report dialog works on the window's own series and display settings.
  host.dialogScripts[Dialog::Report].push_back([&](DialogFields& f) {
    auto& report = dynamic_cast<ReportFields&>(f);
    EXPECT_EQ(&report.inputs.series, &controller.workspace().series);
    EXPECT_EQ(&report.inputs.display, &controller.workspace().settings.display);
    return true;
  });
  controller.Command(CM_REPORT);
  EXPECT_EQ(host.dialogsRun.back(), Dialog::Report);
  // Numbers no part serves do nothing.
  const auto boxes = host.boxes.size();
  controller.Command(9999);
  EXPECT_EQ(host.boxes.size(), boxes);
}

// The results store is not asked at start-up; Work > Results... asks it and runs the
// results window (results_window_test opens a row's run through the controller).
TEST_F(ControllerTest, TheResultsStoreIsAskedOnlyWhenTheResultsWindowOpens) {
  Start();
  EXPECT_TRUE(store.works.empty());
  controller.Command(CM_RESULTS);
  EXPECT_EQ(host.dialogsRun, std::vector<Dialog>{Dialog::ResultsWindow});
  EXPECT_EQ(store.works.size(), 2u);  // the lists, and the table's count and first page
}

TEST_F(ControllerTest, SelectingAMethodMakesItTheWorkingMethod) {
  SettingsFile image = DefaultSettingsFile();
  image.table.methodCount = 1;
  image.table.methodNames[1].set("Nitrate");
  image.table.records[1].timeMaxText.set("2 min");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image);
  WriteAll(Path("merkon.ini"), std::vector<std::uint8_t>(bytes, bytes + sizeof image));
  Start();
  EXPECT_EQ(controller.workspace().timeAxis.maxValue, 100.0);
  controller.Command(518);
  EXPECT_EQ(controller.workspace().settings.image.table.currentMethod, 1);
  EXPECT_EQ(controller.workspace().method().timeMaxText.str(), "2 min");
  EXPECT_EQ(controller.workspace().timeAxis.maxValue, 120.0);
  EXPECT_TRUE(host.menuChecks[518]);
  EXPECT_FALSE(host.menuChecks[519]);
  // An item beyond the table's methods selects nothing.
  controller.Command(515);
  EXPECT_EQ(controller.workspace().settings.image.table.currentMethod, 1);
}

TEST_F(ControllerTest, TheSetUpSetsTheValvesToTheStopStateAndARunGoesThroughTheParts) {
  Start();
  EXPECT_EQ(device.log->Calls().back(), "DevWriteValue(25,1)");  // the default stop state: valve 1 open
  controller.Command(CM_RUN);
  EXPECT_EQ(controller.workspace().runState, RunState::Measuring);
  clock.SleepFor(1000);
  controller.OnTimer(host.DueTick(clock));
  ASSERT_EQ(loops.loops.size(), 1u);
  loops.Deliver(0.25, 1);
  EXPECT_EQ(controller.workspace().series.size(), 1u);
  // The run is journalled as it goes.
  const auto journals = [&] {
    std::size_t n = 0;
    if (std::filesystem::exists(dir.path() / "state"))
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "state"))
        n += e.is_regular_file() && e.path().extension() == ".mrj";
    return n;
  };
  // The writer thread makes the file; give it a moment.
  for (int i = 0; i < 200 && journals() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(journals(), 1u);
  // Exit with the run's data: the question, then (the run wrote its start into the
  // method) the settings question, then Stop releases the system, and the operator's No
  // lets the journal go.
  host.boxAnswers = {IDNO, IDNO};
  controller.Command(CM_EXIT);
  EXPECT_TRUE(host.destroyed);
  EXPECT_TRUE(host.boxAnswers.empty());
  EXPECT_EQ(device.owner, "");
  EXPECT_EQ(controller.workspace().runState, RunState::Idle);
  for (int i = 0; i < 100 && journals() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(journals(), 0u);
}

// The run's course, the saved data file (with its digest) and the text export go into the
// audit trail, in their order; the run journal still hears everything.
TEST_F(ControllerTest, TheRunAndTheFilesItLeavesAreRecorded) {
  test::FakeAuditTrail audit;
  controller.SetAuditTrail(&audit);
  Start();
  controller.Command(CM_RUN);
  clock.SleepFor(1000);
  controller.OnTimer(host.DueTick(clock));
  loops.Deliver(0.25, 1);
  controller.Command(CM_PAUSE);
  controller.Command(CM_RUN);
  controller.Command(CM_STOP);
  host.fileChoices.push_back(FileChoice{Path("river.wvd"), 1});
  controller.Command(CM_SAVE_AS);
  host.fileChoices.push_back(FileChoice{Path("river.txt"), 2});
  controller.Command(CM_SAVE_AS);
  std::vector<std::pair<AuditAction, std::string>> seen;
  for (const AuditEntry& e : audit.entries) seen.emplace_back(e.action, e.file);
  EXPECT_EQ(seen, (std::vector<std::pair<AuditAction, std::string>>{{AuditAction::Started, ""},
                                                                    {AuditAction::Paused, ""},
                                                                    {AuditAction::Resumed, ""},
                                                                    {AuditAction::Stopped, ""},
                                                                    {AuditAction::Created, Path("river.wvd")},
                                                                    {AuditAction::Exported, Path("river.txt")}}));
  EXPECT_EQ(audit.entries[0].item, "method \"Standard\", period 1 s");
  EXPECT_EQ(audit.entries[3].item, "method \"Standard\", period 1 s, 1 points");
  std::string digest;
  ASSERT_TRUE(Sha256OfFile(Path("river.wvd"), digest));
  EXPECT_EQ(audit.entries[4].newValue, "SHA-256 " + digest);
  EXPECT_EQ(audit.entries[5].item, "text export of " + Path("river.wvd").string());
  ASSERT_TRUE(Sha256OfFile(Path("river.txt"), digest));
  EXPECT_EQ(audit.entries[5].newValue, "SHA-256 " + digest);
}

// A run the program did not survive, taken back from its journal at the next start, is
// recorded as recovered.
TEST_F(ControllerTest, ARecoveredRunIsRecorded) {
  {
    test::FakeWindow first;
    MeasureController gone(first.ports(), dir.path(), device, loops, clock, dir.path() / "state", store);
    ASSERT_NE(gone.Construct().outcome, LoadOutcome::Failed);
    gone.OnSize(900, 600);
    gone.SetUp();
    gone.Command(CM_RUN);
    for (int i = 0; i < 3; ++i) {
      clock.SleepFor(1000);
      gone.OnTimer(first.DueTick(clock));
      loops.Deliver(0.25, 1);
    }
    // Its window goes without a word: the journal stays.
  }
  test::FakeAuditTrail audit;
  controller.SetAuditTrail(&audit);
  Start();
  host.boxAnswers = {IDYES};
  controller.OfferRecovery();
  ASSERT_EQ(controller.workspace().series.size(), 3u);
  const std::vector<AuditEntry> recovered = audit.Of(AuditAction::Recovered);
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(recovered[0].object, AuditObject::Run);
  EXPECT_EQ(recovered[0].item, "method \"Standard\", period 1 s, 3 points, from the run journal");
}

// A damaged settings file: Yes starts with the defaults and keeps the file beside it
// under the name the question gave; No ends with the file as it was.
TEST_F(ControllerTest, ADamagedSettingsFileCanBeSetAsideForTheDefaults) {
  const std::vector<std::uint8_t> damaged(100, 7);
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    WriteAll(Path("merkon.ini"), damaged);
    const LoadResult failed = controller.Construct();
    ASSERT_EQ(failed.outcome, LoadOutcome::Failed);
    host.boxes.clear();
    host.boxAnswers = {answer};
    EXPECT_EQ(controller.OfferDefaultSettings(failed), answer == IDYES);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, failed.error + "\n\nStart with the default settings? The damaged file is kept as " +
                                      Path("merkon.ini.damaged").string() +
                                      ". No ends the program and leaves the file as it is.");
    EXPECT_EQ(host.boxes[0].style, MB_YESNO | MB_ICONEXCLAMATION);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));
  EXPECT_EQ(ReadAll(Path("merkon.ini.damaged")), damaged);
  controller.OnSize(900, 600);
  controller.SetUp();
  EXPECT_EQ(controller.workspace().settings.image, DefaultSettingsFile());
  ASSERT_EQ(host.methodItems.size(), 1u);
  // The defaults are written only by Config write (or at Exit, when asked).
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));

  // A settings file that cannot be read at all is not offered to be replaced.
  std::filesystem::create_directory(Path("merkon.ini"));
  const LoadResult unreadable = controller.Construct();
  host.boxes.clear();
  EXPECT_FALSE(controller.OfferDefaultSettings(unreadable));
  EXPECT_TRUE(host.boxes.empty());
}

// Values outside the dialogs' ranges are told once the window is set up.
TEST_F(ControllerTest, OutOfRangeSettingsAreToldAtTheSetUp) {
  SettingsFile image = DefaultSettingsFile();
  image.table.records[0].period = Real48::Saturating(-1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image);
  WriteAll(Path("merkon.ini"), std::vector<std::uint8_t>(bytes, bytes + sizeof image));
  Start();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text,
            "Some values in the settings file lie outside what the program accepts:\n\n"
            "Method 0 (Standard): the period -1 s lies outside 0.05 to 100 s; the default, 1 s, is used.");
  EXPECT_EQ(controller.workspace().settings.method.period.ToDouble(), 1.0);
}

TEST_F(ControllerTest, AfterExitNothingMoreIsDone) {
  Start();
  controller.Command(CM_EXIT);
  ASSERT_TRUE(host.destroyed);
  controller.Command(CM_HELP_INDEX);
  controller.OnMouse(MouseEvent{.kind = MouseEvent::LeftDown, .pos = Point{300, 300}});
  EXPECT_EQ(host.helpShown, 0);
  EXPECT_TRUE(controller.Close());
}

// While a sequence runs the main window stays usable, but each of its commands that would
// change the sequence's method or its run is refused with words and changes nothing; the
// others run, and once the sequence has ended the refused ones run again.
TEST_F(ControllerTest, ASequenceRefusesTheCommandsThatWouldChangeItsMethodOrItsRun) {
  Start();
  SequenceWindow* sequence = nullptr;
  host.dialogScripts[Dialog::SequenceWindow].push_back([&](DialogFields& f) {
    sequence = &dynamic_cast<SequenceWindowFields&>(f).window;
    sequence->Add(std::string::npos);
    host.fileChoices.push_back(FileChoice{Path("river.csv"), 1});
    sequence->Run();
    return true;
  });
  controller.Command(CM_SEQUENCE);
  ASSERT_TRUE(sequence && sequence->runner().active());
  sequence->Poll();  // the changer is in place: the row's run begins
  ASSERT_EQ(controller.workspace().runState, RunState::Measuring);
  const MethodRecord method = controller.workspace().method();
  const std::size_t dialogs = host.dialogsRun.size();
  const auto refused = [&](int command) {
    const std::size_t boxes = host.boxes.size();
    controller.Command(command);
    EXPECT_EQ(host.boxes.size(), boxes + 1) << command;
    return host.boxes.size() > boxes ? host.boxes.back().text : std::string();
  };
  for (int command : std::initializer_list<int>{CM_NEW,
                                                CM_OPEN,
                                                CM_CONFIG_WRITE,
                                                CM_RUN,
                                                CM_PAUSE,
                                                CM_STOP,
                                                CM_MEASUREMENT,
                                                CM_VALVES,
                                                CM_DESCRIPTION,
                                                CM_X_AXIS,
                                                CM_Y_AXIS,
                                                CM_POTENTIAL_SHIFT,
                                                CM_DAMPING,
                                                CM_PERIOD,
                                                CM_STOP_IF_MAX_TIME,
                                                CM_USING_VALVES,
                                                CM_INSERT_METHOD,
                                                CM_DELETE_METHOD,
                                                519,
                                                515,
                                                CM_DEVICE_SETTINGS,
                                                CM_VALVE_BOX_1,
                                                CM_VALVE_BOX_4}) {
    const std::string text = refused(command);
    EXPECT_NE(text.find(" is refused while a sequence runs (Row 1 of 1, "), std::string::npos) << text;
    EXPECT_TRUE(
        text.ends_with("): it would change the sequence's method or its run. Pause and Abort are in the "
                       "Sequence window."))
        << text;
    EXPECT_EQ(host.boxes.back().caption, "Sequence");
  }
  EXPECT_TRUE(refused(CM_MEASUREMENT).starts_with("\"Measurement\" is refused"));
  EXPECT_TRUE(refused(CM_STOP).starts_with("\"Stop\" is"));
  EXPECT_TRUE(refused(CM_DEVICE_SETTINGS).starts_with("\"Hardware calibration\" is"));
  EXPECT_TRUE(refused(CM_VALVE_BOX_1 + 1).starts_with("\"Valve 2\" is"));
  EXPECT_TRUE(refused(518).starts_with("Selecting a method is"));
  // Nothing of them ran: no dialog, the run goes on, the method and options as they were,
  // no settings file written.
  EXPECT_EQ(host.dialogsRun.size(), dialogs);
  EXPECT_EQ(controller.workspace().runState, RunState::Measuring);
  EXPECT_EQ(controller.workspace().method(), method);
  EXPECT_EQ(controller.workspace().settings.display.usingValves, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));

  // The graph's zero level (Shift and the left button) and a double click beside an axis
  // are refused as their commands are.
  const Rect plot = controller.workspace().graph.plotRect();
  const Point inside{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
  std::size_t boxes = host.boxes.size();
  controller.OnMouse(MouseEvent{.kind = MouseEvent::LeftDown, .pos = inside, .shift = true});
  controller.OnMouse(MouseEvent{.kind = MouseEvent::LeftUp, .pos = inside, .shift = true});
  ASSERT_EQ(host.boxes.size(), boxes + 1);
  EXPECT_TRUE(host.boxes.back().text.starts_with("\"Potential shift\" is refused")) << host.boxes.back().text;
  EXPECT_EQ(controller.workspace().method(), method);
  controller.OnMouse(MouseEvent{.kind = MouseEvent::LeftDoubleClick, .pos = {inside.x, plot.bottom + 5}});
  ASSERT_EQ(host.boxes.size(), boxes + 2);
  EXPECT_TRUE(host.boxes.back().text.starts_with("\"X axis\" is refused")) << host.boxes.back().text;
  EXPECT_EQ(host.dialogsRun.size(), dialogs);

  // What changes neither runs: graph setup, the report, page setup, module info, help.
  boxes = host.boxes.size();
  for (int command :
       std::initializer_list<int>{CM_GRAPH_SETUP, CM_REPORT, CM_PAGE_SETUP, CM_MODULE_INFO, CM_HELP_INDEX, CM_SEQUENCE})
    controller.Command(command);
  EXPECT_EQ(host.boxes.size(), boxes);
  EXPECT_EQ(std::vector<Dialog>(host.dialogsRun.begin() + static_cast<std::ptrdiff_t>(dialogs), host.dialogsRun.end()),
            (std::vector<Dialog>{Dialog::GraphSetup, Dialog::Report, Dialog::PageSetup, Dialog::Modules,
                                 Dialog::SequenceWindow}));
  EXPECT_EQ(host.helpShown, 1);
  EXPECT_EQ(controller.workspace().runState, RunState::Measuring);

  // Once the sequence has ended, they run again.
  sequence->Abort();
  boxes = host.boxes.size();
  controller.Command(CM_MEASUREMENT);
  EXPECT_EQ(host.boxes.size(), boxes);
  EXPECT_EQ(host.dialogsRun.back(), Dialog::Parameters);
}

// A reload the driver takes long over: after two seconds the status row says so, and the
// driver is told silent only after a minute. Once its complaint is back the text goes and
// five seconds are the limit again.
TEST_F(ControllerTest, ASlowReloadIsShownAndNotToldSilentTooEarly) {
  Start();
  WriteAll(Path("rtqdev.ini"), {'a', '\r', '\n'});
  loops.holdAnswers = true;
  host.boxAnswers = {IDOK};
  host.dialogScripts[Dialog::DeviceSettings].push_back([](DialogFields&) { return true; });
  controller.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(host.boxes.size(), 1u);  // the notice
  const double start = clock.NowMs();
  struct Step {
    double atMs;    // after the reload was asked for, as long busy in it
    bool answered;  // its complaint has come back
    const char* status;
    std::size_t boxes;
  };
  const Step steps[] = {
      {1000, false, "", 1},
      {2000, false, kReloadingText, 1},
      {59000, false, kReloadingText, 1},
      {61000, false, kReloadingText, 2},  // a minute in one call: told
      {61000, true, "", 2},
      {0, true, "", 2},
      {6000, true, "", 3},  // another call, silent for five seconds
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.atMs);
    if (step.answered) loops.AnswerAsked();
    clock.Set(start + step.atMs);
    loops.busyMs = step.atMs;
    controller.CheckDevice();
    EXPECT_EQ(host.ControlText(ST_RUN), step.status);
    EXPECT_EQ(host.boxes.size(), step.boxes);
  }
  EXPECT_EQ(host.boxes[1].text.rfind("The measuring system does not answer: ", 0), 0u) << host.boxes[1].text;
}

// The once-a-second check takes a printout's words out of the status field after their
// while.
TEST_F(ControllerTest, APrintoutsWordsLeaveTheStatusFieldAfterAWhile) {
  Start();
  host.dialogScripts[Dialog::PrintGraph].push_back([](DialogFields& f) {
    dynamic_cast<PrintGraphFields&>(f).host.SetStatusText("  Printed 1 page on PDF");
    return true;
  });
  controller.Command(CM_PRINT);
  ASSERT_EQ(host.ControlText(ST_STATUS), "  Printed 1 page on PDF");
  clock.Set(clock.NowMs() + PrintPart::kPrintedStatusMs);
  controller.CheckStatus();
  EXPECT_EQ(host.ControlText(ST_STATUS), "");
}

}  // namespace
}  // namespace marvane
