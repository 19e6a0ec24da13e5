// The calibration window's logic over a fake window: adding runs through the entry
// dialog, editing the table, the files (New, Open, Save, Save as, CSV), the report
// parameters in force, the plot, and the part behind command 207 with the report
// dialog's "Add to calibration".

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document.h"
#include "calibration/calibration_file.h"
#include "calibration_runs.h"
#include "calibration_settings/calibration_settings_dialog.h"
#include "calibration_window/calibration_part.h"
#include "calibration_window/calibration_plot.h"
#include "calibration_window/calibration_window_logic.h"
#include "draw/raster_canvas.h"
#include "fake_audit_trail.h"
#include "fake_window.h"
#include "report/report_part.h"
#include "test_support.h"
#include "units/nernst.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::FakeWindow;

// What the operator types into "Add to calibration".
FakeWindow::DialogScript Typed(bool standard, std::string value, std::string peaks = "all") {
  // The script is kept in the fake window and runs later, inside AddRun, when Typed's own
  // parameters are gone. That is why it captures by value.
  return [=](DialogFields& f) {
    // The cast is to a reference, so a script queued for the wrong dialog throws std::bad_cast
    // instead of filling in nothing.
    auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
    fields.role = standard ? CalibrationRole::Standard : CalibrationRole::Sample;
    (standard ? fields.concentration : fields.name) = value;
    fields.peaks = peaks;
    // The check returns the refusal text, empty when the fields can stand. Running it here means
    // that the script answers OK just for input the dialog accepts; refused input ends the dialog
    // as if it had been left without OK.
    return fields.check(fields).empty();
  };
}

// Runs the window's logic against real data files in a temporary folder, with a scripted window
// answering the dialogs. Members are built in the order they are declared, not in the order of the
// initialiser list: ports comes from window, and logic takes ws and ports, so logic has to stay
// last.
class CalibrationWindowTest : public ::testing::Test {
 protected:
  CalibrationWindowTest() : ports(window.ports()), logic(ws, ports) {
    // Worked by hand: x = -4, -4, -3, -2, -2 and h = 39, 41, 99, 157, 159 give S = 59,
    // a = 276; the sample's 69.5 mV lies at x0 = (69.5 - 276) / 59 = -3.5.
    test::WriteRun(File("low.wvd"), {39, 41});
    test::WriteRun(File("mid.wvd"), {99});
    test::WriteRun(File("high.wvd"), {157, 159});
    // The 30 mV peak lies above the 24 mV detection level and so counts as peak 1. Tests that want
    // the sample at 69.5 mV must ask for peaks 2 and 3; with "all" the mean would be (30 + 69.5 +
    // 69.5) / 3 = 56.3 mV.
    test::WriteRun(File("river.wvd"), {30, 69.5, 69.5});
  }
  std::filesystem::path File(const std::string& name) const { return dir.path() / name; }
  // Queues one answer per run before the first run is added, as each AddRun opens the entry dialog
  // once and takes the next script in line. The order of the scripts must therefore match the
  // order of the files. A failed ASSERT returns from this helper alone; the calling test carries
  // on.
  void AddThreeStandards() {
    auto& script = window.dialogScripts[Dialog::CalibrationEntry];
    script.push_back(Typed(true, "1e-4"));
    script.push_back(Typed(true, "1e-3"));
    // The blanks and the plus sign are deliberate input: the number must still be read as 0.01,
    // which RunsJoinAsStandardsAndSamples compares exactly.
    script.push_back(Typed(true, " +0.01 "));
    ASSERT_TRUE(logic.AddRun(File("low.wvd")));
    ASSERT_TRUE(logic.AddRun(File("mid.wvd")));
    ASSERT_TRUE(logic.AddRun(File("high.wvd")));
  }

  test::TempFolder dir;
  Workspace ws = test::StartedWorkspace();
  FakeWindow window;
  WindowPorts ports;
  CalibrationWindow logic;
};

TEST_F(CalibrationWindowTest, RunsJoinAsStandardsAndSamples) {
  // An empty calibration has a result object too, marked as not ok, so callers can read result()
  // before any run has joined.
  EXPECT_FALSE(logic.result().ok);
  AddThreeStandards();
  CalibrationEntryFields shown;
  // Copies the fields as the dialog opened with them, before Typed overwrites role, name and
  // peaks. The checks below on file, found peaks and unit thus see what the operator would be
  // shown.
  window.dialogScripts[Dialog::CalibrationEntry].push_back([&](DialogFields& f) {
    shown = dynamic_cast<CalibrationEntryFields&>(f);
    return Typed(false, "River", "2, 3")(f);
  });
  ASSERT_TRUE(logic.AddRun(File("river.wvd")));
  EXPECT_EQ(shown.file, "river.wvd");
  // The dialog lists the peaks of the whole run, numbered from 1 in this order, because the
  // operator chooses from them; the choice "2, 3" narrows the entry's heights, not this list.
  EXPECT_EQ(shown.found, "3 peaks: 30.0, 69.5, 69.5 mV");
  EXPECT_EQ(shown.unit, "mol/L");
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_TRUE(logic.modified());

  const Calibration& c = logic.calibration();
  ASSERT_EQ(c.entries.size(), 4u);
  EXPECT_EQ(c.entries[2].concentration, 0.01);
  EXPECT_EQ(c.entries[3].role, CalibrationRole::Sample);
  EXPECT_EQ(c.entries[3].sampleName, "River");
  EXPECT_EQ(c.entries[3].peakNumbers, (std::vector<int>{2, 3}));
  const CalibrationResult& r = logic.result();
  ASSERT_TRUE(r.ok) << r.error;
  // The heights are not exact: RunSeries divides by 1000 and takes off the shift, and the analysis
  // adds it back. The fit is therefore compared within a tolerance, the larger intercept with a
  // wider one.
  EXPECT_NEAR(r.slope, 59, 1e-9);
  EXPECT_NEAR(r.intercept, 276, 1e-8);
  ASSERT_EQ(r.samples.size(), 1u);
  // Compared as a logarithm, since the line is straight in log10 of the concentration: the mean of
  // peaks 2 and 3 gives (69.5 - 276) / 59 = -3.5.
  EXPECT_NEAR(std::log10(r.samples[0].concentration), -3.5, 1e-10);

  const std::vector<CalibrationRow> rows = logic.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][kColumnFile].text, "low.wvd");                    // the file by its name
  EXPECT_EQ(rows[0][kColumnFile].toolTip, File("low.wvd").string());  // the full path on hover
  EXPECT_EQ(rows[0][kColumnRole].text, "standard");
  EXPECT_EQ(rows[0][kColumnConcentration].text, "1e-04");
  // Which cells can be edited follows from the role. A standard has a concentration but no
  // editable name, and the sample in row 3 has it the other way round with its concentration cell
  // left empty. File and heights come from the run and are not typed in.
  EXPECT_TRUE(rows[0][kColumnConcentration].editable);
  EXPECT_FALSE(rows[0][kColumnName].editable);
  EXPECT_EQ(rows[0][kColumnPeaks].text, "all");
  EXPECT_EQ(rows[0][kColumnHeights].text, "39.00, 41.00");
  EXPECT_FALSE(rows[0][kColumnHeights].editable);
  EXPECT_FALSE(rows[0][kColumnFile].editable);
  EXPECT_EQ(rows[3][kColumnConcentration].text, "");
  EXPECT_FALSE(rows[3][kColumnConcentration].editable);
  EXPECT_EQ(rows[3][kColumnName].text, "River");
  EXPECT_EQ(rows[3][kColumnPeaks].text, "2, 3");
  // Two heights of the run's three: the column shows the peaks the entry uses, so the 30 mV peak
  // is left out.
  EXPECT_EQ(rows[3][kColumnHeights].text, "69.50, 69.50");
  EXPECT_EQ(CalibrationColumnTitles("mol/L")[kColumnConcentration], "Concentration [mol/L]");
}

TEST_F(CalibrationWindowTest, TheEntryDialogRefusesWhatCannotStand) {
  using enum CalibrationRole;
  const struct {
    CalibrationRole role;
    const char* value;
    const char* peaks;
    std::string error;
  } cases[] = {
      {Standard, "", "all", "A standard needs a concentration above 0, as 1e-5 or 0.001."},
      {Standard, "0", "all", "A standard needs a concentration above 0, as 1e-5 or 0.001."},
      {Standard, "-1e-3", "all", "A standard needs a concentration above 0, as 1e-5 or 0.001."},
      {Standard, "1e-3 mol", "all", "A standard needs a concentration above 0, as 1e-5 or 0.001."},
      {Standard, "1e999", "all", "A standard needs a concentration above 0, as 1e-5 or 0.001."},
      {Standard, "1e-3", "4", "Entry 1 (river.wvd): the run has 3 peaks; there is no peak 4."},
      {Sample, "S", "1, 1", "The peak 1 is given twice."},
      {Check, "", "all", "A check needs a concentration above 0, as 1e-5 or 0.001."},
      {Check, "0,001", "all", "A check needs a concentration above 0, as 1e-5 or 0.001."},
      // A blank's numbers are its injections, measured where the standards' peaks stand.
      {Blank, "", "5", "Entry 1 (river.wvd): the run has 3 injections; there is no injection 5."},
  };
  for (const auto& k : cases) {
    std::string error;
    window.dialogScripts[Dialog::CalibrationEntry].push_back([&](DialogFields& f) {
      auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
      fields.role = k.role;
      (HasConcentration(k.role) ? fields.concentration : fields.name) = k.value;
      fields.peaks = k.peaks;
      error = fields.check(fields);
      return false;  // the operator gives up
    });
    EXPECT_FALSE(logic.AddRun(File("river.wvd")));
    EXPECT_EQ(error, k.error) << k.value << " " << k.peaks;
  }
  EXPECT_TRUE(logic.calibration().entries.empty());
  EXPECT_FALSE(logic.modified());
}

TEST_F(CalibrationWindowTest, TheEntryDialogAddsChecksAndBlanksWithTheFieldsTheirRolesNeed) {
  // Fills in both concentration and name whatever the role, so that the test can tell which of
  // them the new entry takes over.
  const auto typed = [](CalibrationRole role, std::string concentration, std::string name) {
    return [=](DialogFields& f) {
      auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
      EXPECT_EQ(fields.role, CalibrationRole::Standard);  // the dialog opens on a standard
      fields.role = role;
      fields.concentration = concentration;
      fields.name = name;
      return fields.check(fields).empty();
    };
  };
  window.dialogScripts[Dialog::CalibrationEntry].push_back(typed(CalibrationRole::Check, "1e-3", "QC 1"));
  // Neither value is empty, so a blank that took over its concentration or name would show up
  // below as 7 or "ignored".
  window.dialogScripts[Dialog::CalibrationEntry].push_back(typed(CalibrationRole::Blank, "7", "ignored"));
  // The same file is added twice on purpose: a run already in the table is not refused, and each
  // time it makes an entry of its own.
  ASSERT_TRUE(logic.AddRun(File("river.wvd")));
  ASSERT_TRUE(logic.AddRun(File("river.wvd")));
  const std::vector<CalibrationEntry>& entries = logic.calibration().entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].role, CalibrationRole::Check);
  EXPECT_EQ(entries[0].concentration, 1e-3);
  EXPECT_EQ(entries[0].sampleName, "QC 1");
  // A blank has neither a concentration nor a name: what was typed in them is not taken.
  EXPECT_EQ(entries[1].role, CalibrationRole::Blank);
  EXPECT_EQ(entries[1].concentration, 0.0);
  EXPECT_EQ(entries[1].sampleName, "");
  const std::vector<CalibrationRow> rows = logic.Rows();
  EXPECT_EQ(rows[0][kColumnRole].text, "check");
  EXPECT_EQ(rows[1][kColumnRole].text, "blank");
}

// A run of plain carrier holds no peak: as a blank it joins all the same and is measured
// where the standards' peaks stand, one value an injection, once there are standards.
TEST_F(CalibrationWindowTest, ACarrierOnlyRunJoinsAsABlank) {
  test::WriteRun(File("carrier.wvd"), {0, 0, 0});
  const auto blank = [](DialogFields& f) {
    auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
    fields.role = CalibrationRole::Blank;
    return fields.check(fields).empty();
  };
  window.dialogScripts[Dialog::CalibrationEntry].push_back(blank);
  ASSERT_TRUE(logic.AddRun(File("carrier.wvd")));
  EXPECT_TRUE(window.boxes.empty());
  ASSERT_EQ(logic.calibration().entries.size(), 1u);
  EXPECT_TRUE(logic.calibration().entries[0].heights.empty());  // no standard yet
  AddThreeStandards();
  const CalibrationEntry& measured = logic.calibration().entries[0];
  EXPECT_EQ(measured.heights, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(logic.Rows()[0][kColumnHeights].text, "0.00, 0.00, 0.00");
  // As a standard it is refused: it holds no peaks.
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(true, "1e-3"));
  EXPECT_FALSE(logic.AddRun(File("carrier.wvd")));
  // Made a sample, the carrier's run takes its peaks, none, in place of its blank values;
  // made a blank again, it is measured again.
  ASSERT_TRUE(logic.EditCell(0, kColumnRole, "sample"));
  EXPECT_TRUE(logic.calibration().entries[0].heights.empty());
  ASSERT_TRUE(logic.EditCell(0, kColumnRole, "blank"));
  EXPECT_EQ(logic.calibration().entries[0].heights, (std::vector<double>{0, 0, 0}));
}

TEST_F(CalibrationWindowTest, ARunThatCannotBeReadIsRefusedBeforeTheDialog) {
  EXPECT_FALSE(logic.AddRun(File("gone.wvd")));
  // No peaks with the calibration's analysis: the dialog says so on OK.
  test::WriteRun(File("flat.wvd"), {});
  std::string error;
  window.dialogScripts[Dialog::CalibrationEntry].push_back([&](DialogFields& f) {
    auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
    EXPECT_EQ(fields.found, "No peaks");
    fields.concentration = "1";
    error = fields.check(fields);
    return false;
  });
  EXPECT_FALSE(logic.AddRun(File("flat.wvd")));
  ASSERT_EQ(window.dialogsRun, std::vector<Dialog>{Dialog::CalibrationEntry});
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "The run cannot join the calibration: " + File("gone.wvd").string() +
                                      " could not be opened: No such file or directory.");
  EXPECT_EQ(window.boxes[0].caption, "Calibration");
  EXPECT_EQ(window.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(error,
            "flat.wvd holds no peaks with the calibration's analysis (width 10.0 s, cut-off 10 %, maximum, above the "
            "baseline).");
  EXPECT_TRUE(logic.calibration().entries.empty());
}

TEST_F(CalibrationWindowTest, EditingTheTable) {
  AddThreeStandards();
  // A full copy, compared after each refused edit. It shows that an edit is checked before it is
  // stored and leaves no half-changed entry behind.
  const Calibration before = logic.calibration();
  const struct {
    std::size_t row;
    int column;
    const char* text;
    std::string box;
  } refused[] = {
      {0, kColumnConcentration, "abc",
       "Entry 1 (low.wvd): a standard needs a concentration above 0, as 1e-5 or 0.001."},
      {0, kColumnConcentration, "0", "Entry 1 (low.wvd): a standard needs a concentration above 0, as 1e-5 or 0.001."},
      {1, kColumnRole, "control", "Entry 2 (mid.wvd): the role must be standard, sample, check or blank."},
      {2, kColumnPeaks, "3", "Entry 3 (high.wvd): the run has 2 peaks; there is no peak 3."},
      {2, kColumnPeaks, "one",
       "Entry 3 (high.wvd): The peaks must be \"all\" or peak numbers from 1 to 1000000 "
       "separated by commas; \"one\" is not one."},
  };
  for (const auto& k : refused) {
    // Emptied on each turn, so the single box expected below belongs to this edit and not to the
    // one before.
    window.boxes.clear();
    EXPECT_FALSE(logic.EditCell(k.row, k.column, k.text)) << k.text;
    ASSERT_EQ(window.boxes.size(), 1u) << k.text;
    EXPECT_EQ(window.boxes[0].text, k.box);
    EXPECT_EQ(logic.calibration(), before) << k.text;
  }
  window.boxes.clear();
  // Cells that do not belong to the row's role, or to anyone, take nothing and say nothing.
  EXPECT_FALSE(logic.EditCell(0, kColumnName, "x"));
  EXPECT_FALSE(logic.EditCell(0, kColumnHeights, "1"));
  EXPECT_FALSE(logic.EditCell(0, kColumnFile, "x.wvd"));
  // Row 7 does not exist, as the table has three rows. An index past the end is answered with
  // false, without a message.
  EXPECT_FALSE(logic.EditCell(7, kColumnRole, "sample"));
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_EQ(logic.calibration(), before);

  ASSERT_TRUE(logic.EditCell(2, kColumnPeaks, "2"));
  // Peak 2 of high.wvd alone remains, so the entry's heights are taken again at once and shrink
  // from two values to one.
  EXPECT_EQ(logic.calibration().entries[2].heights.size(), 1u);
  // Role, concentration and name: the fit follows.
  ASSERT_TRUE(logic.EditCell(1, kColumnRole, "sample"));
  EXPECT_FALSE(logic.result().ok);  // two concentrations left
  // The name can be edited now because the row has just become a sample. The same edit on a
  // standard is refused above, so the role has to change first.
  ASSERT_TRUE(logic.EditCell(1, kColumnName, "Tap"));
  ASSERT_TRUE(logic.EditCell(1, kColumnRole, "standard"));
  ASSERT_TRUE(logic.EditCell(1, kColumnConcentration, "2e-3"));
  EXPECT_EQ(logic.calibration().entries[1].concentration, 2e-3);
  // The name outlives the change back to standard, although a standard's name cell cannot be
  // edited. Changing the role does not wipe the fields the new role has no use for.
  EXPECT_EQ(logic.calibration().entries[1].sampleName, "Tap");
  EXPECT_TRUE(logic.result().ok) << logic.result().error;
  // Leaves the standards of 2e-3 and 1e-2. Two concentrations are too few for a fit, so the result
  // turns to not ok without a message box.
  ASSERT_TRUE(logic.RemoveEntry(0));
  EXPECT_FALSE(logic.RemoveEntry(5));
  EXPECT_EQ(logic.calibration().entries.size(), 2u);
  EXPECT_FALSE(logic.result().ok);
  EXPECT_TRUE(window.boxes.empty());
}

// Every change goes into the audit trail with its old and new value; while the calibration
// has no file nothing is asked, once it has one each change asks the lab's reason first,
// and Cancel leaves the calibration as it was.
TEST_F(CalibrationWindowTest, ChangesAreRecordedAndThoseOfASavedCalibrationAskTheirReason) {
  test::FakeAuditTrail audit;
  audit.reasonsRequired = true;
  logic.SetAuditTrail(&audit);
  AddThreeStandards();
  ASSERT_TRUE(logic.EditCell(1, kColumnConcentration, "2e-3"));
  EXPECT_EQ(std::count(window.dialogsRun.begin(), window.dialogsRun.end(), Dialog::AuditReason), 0);
  ASSERT_EQ(audit.entries.size(), 4u);
  EXPECT_EQ(audit.entries[0].action, AuditAction::Created);
  EXPECT_EQ(audit.entries[0].item, "Entry 1 (low.wvd)");
  EXPECT_EQ(audit.entries[0].newValue, "standard 1e-04 mol/L");
  EXPECT_EQ(audit.entries[3].action, AuditAction::Modified);
  EXPECT_EQ(audit.entries[3].object, AuditObject::CalibrationField);
  EXPECT_EQ(audit.entries[3].item, "Entry 2 (mid.wvd) Concentration");
  EXPECT_EQ(audit.entries[3].oldValue, "0.001");
  EXPECT_EQ(audit.entries[3].newValue, "0.002");
  EXPECT_EQ(audit.entries[3].file, "");

  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.SaveAs());
  // The file, then its record beside it.
  ASSERT_EQ(audit.entries.size(), 6u);
  EXPECT_EQ(audit.entries[4].object, AuditObject::File);
  EXPECT_EQ(audit.entries[4].file, File("nitrate.cal").string());
  EXPECT_EQ(audit.entries[4].newValue->rfind("SHA-256 ", 0), 0u);
  EXPECT_EQ(audit.entries[5].file, File("nitrate.animl").string());
  EXPECT_EQ(audit.entries[5].item, "results of the calibration");

  const Calibration saved = logic.calibration();
  std::vector<std::string> asked;
  test::AnswerReason(window, "typo", false, &asked);
  EXPECT_FALSE(logic.EditCell(1, kColumnConcentration, "3e-3"));
  logic.SetUnit("mmol/L");
  EXPECT_FALSE(logic.RemoveEntry(0));
  EXPECT_EQ(logic.calibration(), saved);
  EXPECT_FALSE(logic.modified());
  EXPECT_EQ(audit.entries.size(), 6u);
  ASSERT_EQ(asked.size(), 1u);  // the unit and the removal asked too, and were cancelled
  EXPECT_EQ(asked[0], "Change the calibration nitrate.cal: Entry 2 (mid.wvd) Concentration");

  test::AnswerReason(window, "weighed again", true, &asked);
  ASSERT_TRUE(logic.EditCell(1, kColumnConcentration, "3e-3"));
  EXPECT_EQ(logic.calibration().entries[1].concentration, 3e-3);
  ASSERT_EQ(audit.entries.size(), 7u);
  EXPECT_EQ(audit.entries[6].reason, "weighed again");
  EXPECT_EQ(audit.entries[6].file, File("nitrate.cal").string());
  EXPECT_EQ(audit.entries[6].oldValue, "0.002");
  test::AnswerReason(window, "bad run", true, &asked);
  ASSERT_TRUE(logic.RemoveEntry(2));
  EXPECT_EQ(audit.entries.back().action, AuditAction::Deleted);
  EXPECT_EQ(audit.entries.back().oldValue, "standard 0.01 mol/L");
  EXPECT_EQ(audit.entries.back().reason, "bad run");
}

TEST_F(CalibrationWindowTest, SaveOpenAndTheirQuestions) {
  AddThreeStandards();
  // Unit and model are moved off the values a new calibration has, so that finding them in the
  // file and again after Open proves they were stored.
  logic.SetUnit("mmol/L");
  logic.SetModel(CalibrationModel::Extended);
  EXPECT_EQ(logic.Caption(), "Calibration");
  // Save of a calibration without a file asks for a name.
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.Save());
  ASSERT_EQ(window.fileRequests.size(), 1u);
  EXPECT_EQ(window.fileRequests[0].types[0].description, "Calibration   (*.cal)");
  EXPECT_TRUE(window.fileRequests[0].confirmOverwrite);
  EXPECT_EQ(window.fileRequests[0].directory, dir.path());  // beside the runs
  EXPECT_FALSE(logic.modified());
  EXPECT_EQ(logic.Caption(), "Calibration - [nitrate.cal]");
  EXPECT_EQ(logic.Rows()[0][kColumnFile].text, "low.wvd");
  EXPECT_EQ(logic.Rows()[0][kColumnFile].toolTip, File("low.wvd").string());
  // The runs lie in the same folder as the calibration file, so the file names them without a
  // folder, while the table's tool tip keeps the full path.
  const std::vector<std::uint8_t> bytes = test::ReadAll(File("nitrate.cal"));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("{\"file\": \"mid.wvd\", \"role\": \"standard\", \"concentration\": 0.001, \"peaks\": \"all\"}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"model\": \"extended\""), std::string::npos);
  EXPECT_NE(text.find("\"unit\": \"mmol/L\""), std::string::npos);

  // New with changes asks; Cancel keeps everything, No drops it.
  logic.SetUnit("mol/L");
  // The change of unit just above is what makes New ask; straight after the save there would be
  // nothing to lose.
  window.boxAnswers = {IDCANCEL};
  EXPECT_FALSE(logic.New());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "The calibration has changes that are not saved. Save them?");
  EXPECT_EQ(window.boxes[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(logic.calibration().entries.size(), 3u);
  window.boxAnswers = {IDNO};
  ASSERT_TRUE(logic.New());
  EXPECT_TRUE(logic.calibration().entries.empty());
  EXPECT_EQ(logic.Caption(), "Calibration");

  // Open reads it back with the heights taken afresh.
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.Open());
  EXPECT_EQ(logic.calibration().entries.size(), 3u);
  // The unit is the one saved earlier, not the "mol/L" set afterwards. Answering No dropped that
  // change without writing it to the file.
  EXPECT_EQ(logic.calibration().concentrationUnit, "mmol/L");
  EXPECT_EQ(logic.calibration().entries[0].heights.size(), 2u);
  EXPECT_FALSE(logic.modified());
  EXPECT_EQ(logic.path(), File("nitrate.cal"));

  // A file that is not a calibration: a message, and the calibration in force stays.
  test::WriteAll(File("bad.cal"), {'{', '}'});
  // Clears the questions New asked, so that the one box counted below is the message about
  // bad.cal. That file is valid JSON and fails for its missing version.
  window.boxes.clear();
  window.fileChoices.push_back(FileChoice{File("bad.cal"), 1});
  EXPECT_FALSE(logic.Open());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "The calibration file " + File("bad.cal").string() +
                                      " cannot be read: this is not a calibration file (it has no \"version\").\n"
                                      "The calibration in the window stays as it was.");
  EXPECT_EQ(logic.path(), File("nitrate.cal"));
  EXPECT_EQ(logic.calibration().entries.size(), 3u);
}

TEST_F(CalibrationWindowTest, ARunGoneSinceIsNamedAndNothingIsLost) {
  AddThreeStandards();
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.SaveAs());
  // The calibration file names the run but does not hold its heights, so removing the data file is
  // enough to leave the entry without any when the calibration is opened.
  std::filesystem::remove(File("mid.wvd"));
  window.boxAnswers = {IDNO};
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.Open());
  const std::string error =
      "Entry 2 (mid.wvd): " + File("mid.wvd").string() + " could not be opened: No such file or directory.";
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text,
            error + "\nThe calibration is open without a fit until the entry is mended or removed.");
  EXPECT_EQ(logic.calibration().entries.size(), 3u);
  EXPECT_FALSE(logic.result().ok);
  // The same text appears in the message, the fit's error, the entry's heights cell and the
  // results, so the operator can find the entry after closing the box. The other rows keep their
  // heights.
  EXPECT_EQ(logic.result().error, error);
  EXPECT_EQ(logic.Rows()[1][kColumnHeights].text, error);
  EXPECT_EQ(logic.Rows()[0][kColumnHeights].text, "39.00, 41.00");
  EXPECT_NE(logic.ResultsText().find("No fit: " + error), std::string::npos) << logic.ResultsText();
  // The run back in its place: the window's next opening takes it again.
  test::WriteRun(File("mid.wvd"), {99});
  // Refresh reads the runs again, so the restored file brings the fit back without the calibration
  // being opened anew.
  logic.Refresh();
  EXPECT_TRUE(logic.result().ok) << logic.result().error;

  // A save that fails keeps the calibration unsaved and says why.
  logic.SetUnit("g/L");
  window.fileChoices.push_back(FileChoice{dir.path() / "no folder" / "x.cal", 1});
  window.boxes.clear();
  // The folder does not exist, so nothing can be written. The path must stay at nitrate.cal as
  // well: a later Save would otherwise aim at a file that was never made.
  EXPECT_FALSE(logic.SaveAs());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_NE(window.boxes[0].text.find("The calibration is kept and is still unsaved."), std::string::npos);
  EXPECT_TRUE(logic.modified());
  EXPECT_EQ(logic.path(), File("nitrate.cal"));
}

// What the settings dialog is shown and does: the fields of the calibration's settings,
// and on OK the values typed.
FakeWindow::DialogScript Settings(std::function<void(CalibrationSettingsFields&)> type) {
  return [type](DialogFields& f) {
    auto& fields = dynamic_cast<CalibrationSettingsFields&>(f);
    type(fields);
    return fields.check(fields).empty();
  };
}

// One calibration file, one answer: the heights are taken with the analysis the
// calibration records, whatever the display's report parameters are; changing it is done
// in the settings dialog and is an edit like any other.
TEST_F(CalibrationWindowTest, TheCalibrationsOwnAnalysisWhateverTheDisplays) {
  AddThreeStandards();
  // A new calibration measures its heights from the baseline before each peak.
  EXPECT_EQ(logic.ResultsText().rfind(
                "Peaks taken with width 10.0 s, cut-off 10 %, maximum, above the baseline\n\nCalibration: ", 0),
            0u)
      << logic.ResultsText();
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.Save());
  const CalibrationResult saved = logic.result();
  // The display's report at a cut-off of 25 % and the parabola changes nothing here.
  ws.settings.display.cutOffLevel = Real48::Saturating(25);
  ws.settings.display.peakHeightMethod.set(static_cast<std::int16_t>(kPeakHeightCalculated));
  logic.Refresh();
  EXPECT_FALSE(logic.modified());
  EXPECT_EQ(logic.calibration().analysis, NewCalibration().analysis);
  EXPECT_EQ(logic.result().slope, saved.slope);
  // Opened again with that display, the file gives the same answer.
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.Open());
  EXPECT_FALSE(logic.modified());
  ASSERT_TRUE(logic.result().ok) << logic.result().error;
  EXPECT_EQ(logic.result().slope, saved.slope);

  // A cut-off of 25 % set in the settings detects above 60 mV: the low standard's peaks are gone.
  CalibrationSettingsFields shown;
  window.dialogScripts[Dialog::CalibrationSettings].push_back(Settings([&](CalibrationSettingsFields& f) {
    shown = f;
    f.cutOff = "25";
  }));
  ASSERT_TRUE(logic.EditSettings());
  EXPECT_EQ(shown.cutOff, "10");
  EXPECT_EQ(shown.heights, HeightRule::Baseline);
  EXPECT_TRUE(logic.modified());
  EXPECT_EQ(logic.calibration().analysis.cutOffLevel, 25);
  EXPECT_TRUE(logic.calibration().entries[0].heights.empty());
  EXPECT_EQ(logic.ResultsText().rfind("Peaks taken with width 10.0 s, cut-off 25 %, maximum, above the baseline\n"
                                      "Changed from the file's width 10.0 s, cut-off 10 %, maximum, above the "
                                      "baseline; not saved yet.\n",
                                      0),
            0u)
      << logic.ResultsText();
  EXPECT_EQ(logic.result().error, "Entry 1 (low.wvd) has no peak heights.");
  // Cancel, or OK with nothing changed, is no edit.
  window.dialogScripts[Dialog::CalibrationSettings].push_back([](DialogFields&) { return false; });
  window.dialogScripts[Dialog::CalibrationSettings].push_back(Settings([](CalibrationSettingsFields&) {}));
  EXPECT_FALSE(logic.EditSettings());
  EXPECT_FALSE(logic.EditSettings());
  // Saved, the file records it.
  ASSERT_TRUE(logic.Save());
  const CalibrationLoad load = LoadCalibration(File("nitrate.cal"));
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.calibration.analysis.cutOffLevel, 25);
}

// Every setting the file holds, shown in the dialog and taken from it: the ion's charge
// and the temperature decide the slope check, the limits the checks, the model the fit.
TEST_F(CalibrationWindowTest, TheSettingsDialogSetsWhatTheFileHolds) {
  AddThreeStandards();
  window.dialogScripts[Dialog::CalibrationSettings].push_back(Settings([](CalibrationSettingsFields& f) {
    f.unit = "mmol/L";
    f.model = CalibrationModel::Nernst;
    f.heights = HeightRule::Activity;
    f.threshold = "20";
    f.width = "2.5";
    f.baseline = "-1.5";
    f.temperature = "37";
    f.charge = "2";
    f.drift = DriftCorrection::Checks;
    f.recovery = "3";
    f.slopeLow = "90";
    f.slopeHigh = "110";
    f.carryOver = "2.5";
  }));
  ASSERT_TRUE(logic.EditSettings());
  const Calibration& c = logic.calibration();
  EXPECT_EQ(c.concentrationUnit, "mmol/L");
  EXPECT_EQ(c.analysis.heights, HeightRule::Activity);
  EXPECT_EQ(c.analysis.thresholdMv, 20);
  EXPECT_EQ(c.analysis.peakWidth, 2.5);
  EXPECT_EQ(c.baselineHeight, -1.5);
  EXPECT_EQ(c.temperature, 37);
  EXPECT_EQ(c.charge, 2);
  EXPECT_EQ(c.drift, DriftCorrection::Checks);
  EXPECT_EQ(c.checkLimitPercent, 3);
  EXPECT_EQ(c.slopeLowPercent, 90);
  EXPECT_EQ(c.slopeHighPercent, 110);
  EXPECT_EQ(c.carryOverLimitPercent, 2.5);
  ASSERT_EQ(c.entries.size(), 3u);
  // The slope check against Nernst's at 37 degrees Celsius for z = 2: 30.77 mV a decade.
  EXPECT_NEAR(logic.result().nernstSlope, NernstSlope(37, 2), 1e-12);
  EXPECT_FALSE(logic.result().slopePass);
  EXPECT_NE(logic.ResultsText().find("Concentration [mmol/L]"), std::string::npos);
}

TEST(CalibrationSettingsFields, TheFieldsOfASettingsRecordAndWhatTheyRefuse) {
  Calibration lab = NewCalibration();
  lab.analysis.thresholdMv = 5;
  lab.charge = -1;
  lab.temperature = 21.5;
  CalibrationEntry e;
  e.filePath = "a.wvd";
  lab.entries = {e};
  const CalibrationSettingsFields f = SettingsFieldsOf(lab);
  EXPECT_EQ(f.threshold, "5");
  EXPECT_EQ(f.charge, "-1");
  EXPECT_EQ(f.temperature, "21.5");
  EXPECT_EQ(f.cutOff, "10");
  EXPECT_EQ(f.slopeLow, "95");
  EXPECT_EQ(f.carryOver, "1");
  // The fields as shown give the settings back, the entries untouched.
  Calibration back = NewCalibration();
  back.entries = lab.entries;
  EXPECT_EQ(TakeSettingsFields(f, back), "");
  EXPECT_EQ(back, lab);

  const struct {
    std::string CalibrationSettingsFields::*field;
    const char* typed;
    const char* error;
  } cases[] = {
      {&CalibrationSettingsFields::threshold, "0",
       "The threshold must be a number of mV above 0 and below 10000, or empty for the cut-off level."},
      {&CalibrationSettingsFields::threshold, "2,5",
       "The threshold must be a number of mV above 0 and below 10000, or empty for the cut-off level. It is written "
       "with a decimal point, not a comma."},
      {&CalibrationSettingsFields::cutOff, "-1", "The cut-off level must be a percentage above 0."},
      {&CalibrationSettingsFields::width, "1e-40", "The width of a peak must be a number of seconds above 0."},
      {&CalibrationSettingsFields::baseline, "x", "The baseline must be a number of mV."},
      {&CalibrationSettingsFields::temperature, "200",
       "The temperature must be a number of degrees Celsius from -50 to 150."},
      {&CalibrationSettingsFields::charge, "0",
       "The charge of the ion must be a whole number from -4 to 4 other than 0."},
      {&CalibrationSettingsFields::charge, "1.5",
       "The charge of the ion must be a whole number from -4 to 4 other than 0."},
      {&CalibrationSettingsFields::recovery, "100",
       "The checks' recovery limit must be a percentage above 0 and below 100."},
      {&CalibrationSettingsFields::slopeLow, "106",
       "The slope's limits must be two percentages of Nernst's slope, the low one above 0 and below the high one."},
      {&CalibrationSettingsFields::carryOver, "0", "The carry-over limit must be a percentage above 0 and below 100."},
  };
  for (const auto& k : cases) {
    CalibrationSettingsFields typed = f;
    typed.*k.field = k.typed;
    Calibration kept = lab;
    EXPECT_EQ(TakeSettingsFields(typed, kept), k.error) << k.typed;
    EXPECT_EQ(kept, lab) << k.typed;
  }
  // An empty threshold leaves the cut-off level to decide; blanks around numbers are fine.
  CalibrationSettingsFields typed = f;
  typed.threshold = " ";
  typed.temperature = " +30 ";
  Calibration taken = lab;
  EXPECT_EQ(TakeSettingsFields(typed, taken), "");
  EXPECT_EQ(taken.analysis.thresholdMv, 0);
  EXPECT_EQ(taken.temperature, 30);
}

TEST_F(CalibrationWindowTest, ExportAndPrint) {
  AddThreeStandards();
  // A standard whose second injection gave no peak, for a table of warnings.
  test::WriteRun(File("gap.wvd"), {99, 0});
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(true, "1e-3"));
  ASSERT_TRUE(logic.AddRun(File("gap.wvd")));
  window.fileChoices.push_back(FileChoice{File("results.csv"), 1});
  ASSERT_TRUE(logic.ExportCsv());
  EXPECT_EQ(window.fileRequests.back().types[0].pattern, "*.csv");
  const std::vector<std::uint8_t> bytes = test::ReadAll(File("results.csv"));
  const std::string csv(bytes.begin(), bytes.end());
  EXPECT_EQ(csv.rfind("quantity,value,standard error,unit\r\nmodel,line,,\r\nslope,", 0), 0u) << csv;

  logic.Print();  // no printer yet: nothing happens
  std::vector<std::string> printed;
  logic.SetPrinter([&](const CalibrationPrintRequest& r) {
    printed.push_back(r.title + "|" + r.text);
    EXPECT_EQ(r.calibration, &logic.calibration());
    EXPECT_EQ(r.result, &logic.result());
    // The same results in parts, for the printout in measured columns: the analysis
    // lines, then the fit's lines as a table, then the tables the window shows.
    EXPECT_EQ(r.text, r.heading + "\n" + logic.ResultsText());
    EXPECT_EQ(logic.ResultsHeadText(), r.headText + "\n" + ResultTableText(r.tables.at(0)));
    EXPECT_EQ(r.tables[0].name, "fit");
    EXPECT_EQ(r.tables[0].rows, CalibrationFitTable(logic.calibration(), logic.result()).rows);
    const std::vector<ResultTable> shown = logic.ResultTables();
    ASSERT_EQ(r.tables.size(), 1 + shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(r.tables[i + 1].name, shown[i].name);
      EXPECT_EQ(r.tables[i + 1].rows, shown[i].rows);
    }
  });
  logic.Print();
  ASSERT_EQ(printed.size(), 1u);
  // The window's tables: the standards and samples, then the quality's, each in the text too.
  std::vector<std::string> names;
  for (const ResultTable& table : logic.ResultTables()) {
    names.push_back(table.name);
    EXPECT_NE(logic.ResultsText().find("\n" + ResultTableText(table)), std::string::npos) << table.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"standards", "samples", "quality", "slope", "lackOfFit", "warnings"}));
  EXPECT_EQ(logic.result().warnings, std::vector<std::string>{"Entry 4 (gap.wvd): injection 2 holds no peak"});
  // The printout can be filed: its heading first, then the results.
  const std::string& page = printed[0];
  EXPECT_EQ(page.rfind("Calibration|Calibration: not saved\nPrinted: ", 0), 0u) << page;
  EXPECT_NE(page.find("\nUnit: mol/L\nModel: Nernstian line h = a + S*log10(c)\n"
                      "Data files: low.wvd, mid.wvd, high.wvd, gap.wvd\n\n" +
                      logic.ResultsText()),
            std::string::npos)
      << page;
  CalendarTime at;
  at.year = 2026, at.month = 12, at.day = 26, at.hour = 3, at.minute = 5, at.second = 9;
  logic.SetUnit("mmol/L");
  logic.SetModel(CalibrationModel::Extended);
  window.fileChoices.push_back(FileChoice{File("nitrate.cal"), 1});
  ASSERT_TRUE(logic.SaveAs());
  EXPECT_EQ(logic.PrintHeading(at),
            "Calibration: nitrate.cal\nPrinted: 2026.12.26 3:05:09\nUnit: mmol/L\n"
            "Model: extended form h = S*log10(1 + c/K)\nData files: low.wvd, mid.wvd, high.wvd, gap.wvd\n");
}

// The plot: standards as blue squares where their heights are, the red line between, the
// sample's green cross on it.
TEST_F(CalibrationWindowTest, ThePlotShowsStandardsCurveAndSamples) {
  AddThreeStandards();
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(false, "River", "2, 3"));
  ASSERT_TRUE(logic.AddRun(File("river.wvd")));
  RasterCanvas canvas(400, 300);
  const Rect area{0, 0, 400, 300};
  logic.DrawPlot(canvas, area);
  // Laid out from the same area, calibration and result as the drawing above, so At gives the
  // pixels where DrawPlot must have put the markers. Different arguments here would make the
  // checks look in the wrong places.
  const CalibrationPlotLayout layout = LayOutCalibrationPlot(area, logic.calibration(), logic.result());
  ASSERT_TRUE(layout.hasData);
  EXPECT_LE(layout.xMin, -4.0);
  EXPECT_GE(layout.xMax, -2.0);
  EXPECT_LE(layout.hMin, 39.0);
  EXPECT_GE(layout.hMax, 159.0);
  // The first pair is written with its type to give the list its element type; the others follow
  // from it. The x values are log10 of the concentrations, so 1e-4 stands at -4.
  for (const auto& [x, h] : {std::pair{-4.0, 39.0}, {-4.0, 41.0}, {-3.0, 99.0}, {-2.0, 157.0}}) {
    const Point p = layout.At(x, h);
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), kPlotStandardColor) << x << " " << h;
  }
  const Point sample = layout.At(-3.5, 69.5);
  EXPECT_EQ(canvas.PixelAt(sample.x, sample.y), kPlotSampleColor);
  // Halfway between two standards the line h = 276 + 59 x.
  const Point line = layout.At(-2.5, 276 - 59 * 2.5);
  bool red = false;
  // The curve is drawn between points rounded to whole pixels and may pass one row above or below
  // the computed one, so three rows are searched. The line's height here is 276 - 147.5 = 128.5
  // mV, away from the markers.
  for (int dy = -1; dy <= 1; ++dy) red = red || canvas.PixelAt(line.x, line.y + dy) == kPlotCurveColor;
  EXPECT_TRUE(red);
  // Outside the frame nothing of the data is drawn.
  EXPECT_EQ(canvas.PixelAt(2, 150), COLORREF::Rgb(255, 255, 255));

  // The residual strip under the frame: the peaks' residuals -1, +1 at -4 and -2 and 0 at
  // -3 (measured minus the line), on a range a quarter wider than the largest.
  ASSERT_TRUE(layout.hasResiduals);
  EXPECT_GT(layout.residualFrame.top, layout.frame.bottom);
  EXPECT_EQ(layout.residualFrame.left, layout.frame.left);
  EXPECT_EQ(layout.residualFrame.right, layout.frame.right);
  EXPECT_NEAR(layout.residualMax, 1.25, 1e-9);
  for (const auto& [x, r] : {std::pair{-4.0, -1.0}, {-4.0, 1.0}, {-3.0, 0.0}, {-2.0, -1.0}, {-2.0, 1.0}}) {
    const Point p = layout.ResidualAt(x, r);
    // The strip includes its top row and excludes its bottom one. The extra quarter of range keeps
    // residuals of 1 and -1 off both edges.
    EXPECT_GE(p.y, layout.residualFrame.top);
    EXPECT_LT(p.y, layout.residualFrame.bottom);
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), kPlotStandardColor) << x << " " << r;
  }
  EXPECT_LT(layout.ResidualAt(-4.0, 1.0).y, layout.ResidualAt(-4.0, -1.0).y);  // positive upwards
  // The zero line between the markers, and nothing of the strip's data above it at +1.2.
  const Point zero = layout.ResidualAt(-3.5, 0.0);
  // Taken at -3.5 because the standards sit at whole decades: at -3 the marker of the residual 0
  // would cover the grey line.
  EXPECT_EQ(canvas.PixelAt(zero.x, zero.y), COLORREF::Rgb(208, 208, 208));
  const Point above = layout.ResidualAt(-3.5, 1.2);  // off the decades' grid lines
  EXPECT_EQ(canvas.PixelAt(above.x, above.y), COLORREF::Rgb(255, 255, 255));
}

TEST_F(CalibrationWindowTest, ThePlotHasNoResidualStripWithoutAFit) {
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(true, "1e-4"));
  ASSERT_TRUE(logic.AddRun(File("low.wvd")));
  ASSERT_FALSE(logic.result().ok);
  const CalibrationPlotLayout layout = LayOutCalibrationPlot({0, 0, 400, 300}, logic.calibration(), logic.result());
  // One standard is enough for the plot to have data, so its points can be drawn before a fit is
  // possible. Residuals need the line, so the strip is left out and the frame reaches down to the
  // bottom margin of 34 pixels.
  EXPECT_TRUE(layout.hasData);
  EXPECT_FALSE(layout.hasResiduals);
  EXPECT_EQ(layout.frame.bottom, 300 - 34);
}

// The plot's margins grow with the scale, rounded to whole pixels, as on a screen of 1.5
// or 2 pixels to each logical pixel; a scale below 1 or not a number draws at 1. Its
// frame stays one pixel wide.
TEST_F(CalibrationWindowTest, ThePlotsMarginsGrowWithTheScale) {
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(true, "1e-4"));
  ASSERT_TRUE(logic.AddRun(File("low.wvd")));
  // At scale 1 the margins are 56, 18, 12 and 34 pixels for left, top, right and bottom. At 1.25
  // they become 70, 22.5, 15 and 42.5; the halves round up to 23 and 43, so in an area of 800 by
  // 600 the frame ends at 785 and 557.
  const struct {
    double scale;
    std::int32_t left, top, right, bottom;
  } cases[] = {
      {1, 56, 18, 788, 566},    {1.5, 84, 27, 782, 549}, {2, 112, 36, 776, 532},
      {1.25, 70, 23, 785, 557}, {0.5, 56, 18, 788, 566}, {std::nan(""), 56, 18, 788, 566},
  };
  for (const auto& c : cases) {
    const Rect area{0, 0, 800, 600};
    const CalibrationPlotLayout layout = LayOutCalibrationPlot(area, logic.calibration(), logic.result(), c.scale);
    EXPECT_EQ(layout.frame, (Rect{c.left, c.top, c.right, c.bottom})) << c.scale;
    RasterCanvas canvas(801, 601);
    logic.DrawPlot(canvas, area, c.scale);
    // Halfway down the frame, clear of its corners, so the three pixels read below cross the left
    // edge alone: white outside, black on it, and not black just inside, which shows a width of
    // one pixel at each scale.
    const int y = (layout.frame.top + layout.frame.bottom) / 2;
    EXPECT_EQ(canvas.PixelAt(c.left, y), COLORREF::Rgb(0, 0, 0)) << c.scale;
    EXPECT_NE(canvas.PixelAt(c.left + 1, y), COLORREF::Rgb(0, 0, 0)) << c.scale;
    EXPECT_EQ(canvas.PixelAt(c.left - 1, y), COLORREF::Rgb(255, 255, 255)) << c.scale;
  }
}

// The part behind command 207 and the report dialog's "Add to calibration".
class CalibrationPartTest : public ::testing::Test {
 protected:
  CalibrationPartTest()
      : ports(window.ports()), document(ws, ports, ops), report(ws, ports, ops), part(ws, ports, ops, report) {
    document.Register(ops.table);
    report.Register(ops.table);
    part.Register(ops.table);
    document.SetUp();
    document.SetFreeSpaceProbe([](const std::filesystem::path&) { return std::uintmax_t{1} << 30; });
    ws.settings.method = test::RunMethod();
    Rebuild(ws);
    ws.series = test::RunSeries({39, 41});
    ws.document.dataModified = true;
  }
  // The report dialog runs, and its button is pressed once.
  void PressAddInTheReport() {
    window.dialogScripts[Dialog::Report].push_back([](DialogFields& f) {
      auto& fields = dynamic_cast<ReportFields&>(f);
      ReportDialogPortStub port;
      ReportDialog dialog(fields.inputs, port);
      dialog.AddToCalibration();
      return true;
    });
    ops.Command(CM_REPORT);
  }
  struct ReportDialogPortStub : ReportDialogPort {
    void SetEditText(int, const std::string&) override {}
    void SetRadioChecked(int, bool) override {}
    void SetReportText(const std::string&) override {}
    std::string ReportText() const override { return {}; }
    void SetWaitCursor(bool) override {}
    void PrintReport(const ReportPrintRequest&) override {}
    void ShowHelpSection(const std::string&) override {}
    bool PrintRunning() const override { return false; }
  };

  test::TempFolder dir;
  Workspace ws = test::StartedWorkspace();
  FakeWindow window;
  WindowPorts ports;
  test::FakeOperations ops;
  DocumentPart document;
  ReportPart report;
  CalibrationPart part;
};

TEST_F(CalibrationPartTest, CommandOpensTheWindowOverThePartsCalibration) {
  CalibrationWindow* shown = nullptr;
  window.dialogScripts[Dialog::CalibrationWindow].push_back([&](DialogFields& f) {
    shown = &dynamic_cast<CalibrationWindowFields&>(f).window;
    return true;
  });
  ops.Command(CM_CALIBRATION);
  // Compares addresses: the dialog must work on the calibration window the part keeps, not on a
  // copy. Otherwise runs added from the report dialog would not show up in it.
  EXPECT_EQ(shown, &part.window());
  EXPECT_EQ(window.dialogsRun, std::vector<Dialog>{Dialog::CalibrationWindow});
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(CalibrationPartTest, AnUnsavedRunIsSavedFirstThenAdded) {
  window.fileChoices.push_back(FileChoice{dir.path() / "low.wvd", 1});
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(true, "1e-4"));
  PressAddInTheReport();
  // The save does not appear in this list; it is counted in fileRequests. The entry dialog follows
  // the report once the run has a file.
  EXPECT_EQ(window.dialogsRun, (std::vector<Dialog>{Dialog::Report, Dialog::CalibrationEntry}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "low.wvd"));
  EXPECT_FALSE(ws.document.dataModified);
  const Calibration& c = part.window().calibration();
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].filePath, (dir.path() / "low.wvd").string());
  ASSERT_EQ(c.entries[0].heights.size(), 2u);
  // The height has been through the data file and back, including the 10 mV shift taken off and
  // added again, hence the tolerance.
  EXPECT_NEAR(c.entries[0].heights[1], 41, 1e-9);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "low.wvd is entry 1 of the calibration.");
  EXPECT_EQ(window.boxes[0].style, MB_OK | MB_ICONINFORMATION);

  // Saved and unchanged: no second save, the same file joins again.
  const std::size_t requests = window.fileRequests.size();
  window.dialogScripts[Dialog::CalibrationEntry].push_back(Typed(false, "again"));
  PressAddInTheReport();
  // The count is unchanged because the first press saved the run and cleared its modified mark, so
  // the file already on disk is used.
  EXPECT_EQ(window.fileRequests.size(), requests);
  EXPECT_EQ(part.window().calibration().entries.size(), 2u);
}

TEST_F(CalibrationPartTest, NothingJoinsWhenTheSaveIsCancelledOrThereIsNoRun) {
  PressAddInTheReport();  // the save dialog is cancelled
  EXPECT_EQ(window.fileRequests.size(), 1u);
  // The entry dialog is missing from the list: a cancelled save ends the addition before the
  // operator is asked for a role or a concentration.
  EXPECT_EQ(window.dialogsRun, std::vector<Dialog>{Dialog::Report});
  EXPECT_TRUE(part.window().calibration().entries.empty());
  EXPECT_TRUE(ws.document.dataModified);

  // A Save as that writes a text export leaves no data file either.
  window.fileChoices.push_back(FileChoice{dir.path() / "run.txt", 2});
  PressAddInTheReport();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run.txt"));
  // The text file was written, yet nothing joins: an entry's heights are read from a data file,
  // and the run still has none.
  EXPECT_TRUE(part.window().calibration().entries.empty());

  ws.series.Clear();
  window.boxes.clear();
  PressAddInTheReport();
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "There is no measured run to add to the calibration.");
  // Both requests stem from the two presses before. With the series empty the press is refused
  // before a file name is asked for.
  EXPECT_EQ(window.fileRequests.size(), 2u);
}

}  // namespace
}  // namespace marvane
