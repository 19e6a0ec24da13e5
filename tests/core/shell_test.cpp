#include "app/shell.h"

#include <gtest/gtest.h>

#include "config/method_table.h"
#include "config/settings_changes.h"
#include "document_fixture.h"
#include "fake_audit_trail.h"
#include "fake_window.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {

void PrintTo(const SettingChange& c, std::ostream* os) {
  *os << static_cast<int>(c.kind) << " " << c.item << ": " << c.oldValue.value_or("-") << " -> "
      << c.newValue.value_or("-");
}

namespace {

class ShellTest : public test::DocumentFixture {
 protected:
  ShellTest() : shell(ws, rig.ports, ops, doc) { shell.Register(ops.table); }

  ShellPart shell;
};

TEST_F(ShellTest, ExitAsksAndCancelKeepsEverything) {
  Measure(5);
  win.boxAnswers = {IDCANCEL};
  ops.Command(CM_EXIT);
  EXPECT_FALSE(win.destroyed);
  EXPECT_EQ(ws.series.size(), 5u);
  EXPECT_TRUE(ws.document.dataModified);

  win.boxAnswers = {IDNO};
  ops.Command(CM_EXIT);
  EXPECT_TRUE(win.destroyed);
  EXPECT_FALSE(std::filesystem::exists(Path("merkon.ini")));  // never written on exit
}

TEST_F(ShellTest, FailedConfigWriteKeepsRunningAndTheOldFile) {
  std::filesystem::create_directory(Path("merkon.ini"));  // cannot be replaced by a file
  Measure(2);
  ops.Command(CM_CONFIG_WRITE);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find(Path("merkon.ini").string()), std::string::npos);
  EXPECT_FALSE(win.destroyed);
  EXPECT_EQ(ws.series.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(Path("merkon.ini")));
}

TEST_F(ShellTest, CloseStopsReleasesThePointsAndEndsTheWindowOnce) {
  Measure(3);
  win.timerMs = 1000;
  win.texts[ST_STATUS] = "Measuring";
  win.boxAnswers = {IDNO};
  EXPECT_TRUE(shell.Close());
  EXPECT_TRUE(win.destroyed);
  EXPECT_TRUE(ws.series.empty());
  EXPECT_EQ(win.timerMs, -1);
  EXPECT_EQ(win.texts[ST_STATUS], "");
  EXPECT_EQ(std::count(ops.commands.begin(), ops.commands.end(), CM_STOP), 1);
  // A second close (the close box after Exit) asks nothing more.
  EXPECT_TRUE(shell.Close());
  EXPECT_EQ(win.boxes.size(), 1u);
}

TEST_F(ShellTest, HelpAndAboutRepaintAfterwards) {
  ops.Command(CM_HELP_INDEX);
  EXPECT_EQ(win.helpShown, 1);
  ops.Command(CM_ABOUT);
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::About});
  EXPECT_EQ(ops.repaints, 2);
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// Settings that differ from the file are not lost at Exit (or the close box) without a
// word: Yes writes them, No leaves the file, Cancel keeps the program running.
TEST_F(ShellTest, ExitAsksWhetherToWriteSettingsThatDifferFromTheFile) {
  struct Case {
    int answer;
    bool closed;
    const char* periodInTheFile;  // after the close; nullptr: no file
  };
  const Case cases[] = {{IDYES, true, "2"}, {IDNO, true, nullptr}, {IDCANCEL, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    test::PartRig fresh(dir.path() / std::to_string(c.answer));
    std::filesystem::create_directory(fresh.ws.startDirectory);
    DocumentPart document(fresh.ws, fresh.ports, fresh.ops);
    ShellPart part(fresh.ws, fresh.ports, fresh.ops, document);
    part.Register(fresh.ops.table);
    fresh.ws.settings.method.period = *Real48::FromDouble(2.0);
    fresh.win.boxAnswers = {c.answer};
    const bool closing = c.answer == IDCANCEL ? part.Close() : (fresh.ops.Command(CM_EXIT), fresh.win.destroyed);
    EXPECT_EQ(closing, c.closed);
    EXPECT_EQ(fresh.win.destroyed, c.closed);
    ASSERT_EQ(fresh.win.boxes.size(), 1u);
    const auto path = fresh.ws.startDirectory / "merkon.ini";
    EXPECT_EQ(fresh.win.boxes[0].text, "The settings (methods, options, graph and page set-up) differ from those in " +
                                           path.string() + ".\n\nWrite them to the file before the program ends?");
    EXPECT_EQ(fresh.win.boxes[0].caption, "Marvane");
    EXPECT_EQ(fresh.win.boxes[0].style, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(std::filesystem::exists(path), c.periodInTheFile != nullptr);
    if (c.periodInTheFile) {
      Settings written;
      ASSERT_EQ(LoadSettings(fresh.ws.startDirectory, written).outcome, LoadOutcome::Loaded);
      EXPECT_EQ(written.method.period.ToDouble(), 2.0);
    }
  }
}

// Settings as the file holds them (or the defaults, with no file) close without a question;
// a write that fails at Exit keeps the program running.
TEST_F(ShellTest, ExitAsksNothingForUnchangedSettingsAndAFailedWriteKeepsRunning) {
  ops.Command(CM_EXIT);
  EXPECT_TRUE(win.destroyed);
  EXPECT_TRUE(win.boxes.empty());

  test::PartRig fresh(dir.path() / "folder");
  std::filesystem::create_directories(fresh.ws.startDirectory / "merkon.ini");  // cannot be written
  DocumentPart document(fresh.ws, fresh.ports, fresh.ops);
  ShellPart part(fresh.ws, fresh.ports, fresh.ops, document);
  fresh.win.boxAnswers = {IDYES, IDOK};
  EXPECT_FALSE(part.Close());
  EXPECT_FALSE(fresh.win.destroyed);
  ASSERT_EQ(fresh.win.boxes.size(), 2u);
  EXPECT_NE(fresh.win.boxes[1].text.find("The settings could not be written"), std::string::npos);
}

TEST_F(ShellTest, AnotherQuestionBeforeClosingCanKeepTheWindow) {
  bool agree = false;
  int asked = 0;
  shell.AlsoAskBeforeClosing([&] {
    ++asked;
    return agree;
  });
  ops.Command(CM_EXIT);
  EXPECT_FALSE(win.destroyed);
  agree = true;
  ops.Command(CM_EXIT);
  EXPECT_TRUE(win.destroyed);
  EXPECT_EQ(asked, 2);
}

// Config write records every field it changes in the file, a method's with the lab's
// reason (asked once, before anything is written); Cancel there writes nothing.
TEST_F(ShellTest, ConfigWriteRecordsTheChangedFieldsWithTheReasonAskedBeforeTheWrite) {
  test::FakeAuditTrail audit;
  audit.reasonsRequired = true;
  shell.SetAuditTrail(&audit);
  ops.Command(CM_CONFIG_WRITE);  // the defaults, as a missing file holds them: nothing changes
  ASSERT_TRUE(std::filesystem::exists(Path("merkon.ini")));
  EXPECT_TRUE(audit.entries.empty());
  const std::vector<std::uint8_t> first = test::ReadAll(Path("merkon.ini"));

  ws.method().period = *Real48::FromDouble(0.5);
  ws.method().damping.set(40);
  ws.settings.display.peakWidth = *Real48::FromDouble(12);
  ws.method().description[0].set("2027.01.03");  // a run's stamp is no setting
  test::AnswerReason(win, "", false);
  ops.Command(CM_CONFIG_WRITE);
  EXPECT_EQ(test::ReadAll(Path("merkon.ini")), first);
  EXPECT_TRUE(audit.entries.empty());

  std::vector<std::string> asked;
  test::AnswerReason(win, "faster sampling", true, &asked);
  ops.Command(CM_CONFIG_WRITE);
  EXPECT_NE(test::ReadAll(Path("merkon.ini")), first);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Write the changed methods to " + Path("merkon.ini").string());
  std::vector<std::tuple<AuditObject, std::string, std::string, std::string>> seen;
  for (const AuditEntry& e : audit.entries) {
    EXPECT_EQ(e.action, AuditAction::Modified);
    EXPECT_EQ(e.reason, "faster sampling");
    EXPECT_EQ(e.file, Path("merkon.ini").string());
    seen.emplace_back(e.object, e.item, e.oldValue.value_or("-"), e.newValue.value_or("-"));
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<AuditObject, std::string, std::string, std::string>>{
                      {AuditObject::Method, "method \"Standard\" period", "1", "0.5"},
                      {AuditObject::Method, "method \"Standard\" damping", "0", "40"},
                      {AuditObject::ProgramSettings, "peak width", "10", "12"}}));

  // Only settings that are no method's: recorded, no reason asked.
  ws.settings.display.peakWidth = *Real48::FromDouble(8);
  audit.entries.clear();
  ops.Command(CM_CONFIG_WRITE);
  ASSERT_EQ(audit.entries.size(), 1u);
  EXPECT_EQ(audit.entries[0].reason, "");
  EXPECT_EQ(asked.size(), 1u);
}

// The methods of two settings files matched by name: an inserted one is created, a
// deleted one deleted, a renamed one both; the current method's change is a setting.
TEST(SettingsChanges, MethodsAreKnownByTheirNames) {
  SettingsFile before = DefaultSettingsFile();
  ASSERT_TRUE(InsertMethod(before.table, before.table.records[0], "Nitrate"));
  SettingsFile after = before;
  after.table.records[0].valveProgram.switchTimes[1].set("5,10");
  ASSERT_TRUE(InsertMethod(after.table, after.table.records[0], "Chloride"));
  after.table.records[1].description[1].set("9:05:07");                 // the time of its last run: no setting
  ASSERT_TRUE(DeleteMethod(after.table, 0) == DeleteOutcome::Deleted);  // Standard, the top item
  EXPECT_EQ(SettingsChanges(before, after),
            (std::vector<SettingChange>{
                {SettingChange::Kind::MethodCreated, "method \"Chloride\"", std::nullopt, "Chloride"},
                {SettingChange::Kind::MethodModified, "method \"Nitrate\" valve 2 switch times", "5,5,20", "5,10"},
                {SettingChange::Kind::MethodDeleted, "method \"Standard\"", "Standard", std::nullopt},
                {SettingChange::Kind::Setting, "current method", "method \"Nitrate\"", "method \"Chloride\""},
            }));
  EXPECT_TRUE(SettingsChanges(after, after).empty());
}

}  // namespace
}  // namespace marvane
