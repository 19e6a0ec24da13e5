// The results window's records over a real store, on SQLite and on a PostgreSQL server of
// the test's own, with the lab's keys made by openssl: the selected row's sequence record
// listed with its signatures, signed "Measured by" and "Reviewed by" through Sign..., the
// signings reaching the store through the program's audit trail and standing on the
// table's printout, a changed digit shown as such; and the audit trail of a sequence, a
// calibration file and a time, filtered, grown at its end and printed. The store's thread
// is the test's (FakeStoreService): nothing is shown before the test lets it answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fake_store_service.h"
#include "fake_window.h"
#include "lab_keys.h"
#include "results/audit_recorder.h"
#include "results_window/results_window_logic.h"
#include "sequence_folder.h"
#include "store_rig.h"
#include "time_zone.h"
#include "tool_test_support.h"
#include "workspace/dialogs.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::kMonday;
using test::kTuesday;
using test::LabKeys;
using test::StoreRig;

class RecordingView : public ResultsWindowView {
 public:
  void TableReset() override {}
  void RowsArrived(std::int64_t, std::int64_t) override {}
  void StatusChanged() override {}
  void ListsChanged() override {}
  void ChartChanged() override {}
  void ElectrodeChanged() override {}
  void RecordChanged() override { ++records; }
  int records = 0;
};

// What the audit table told its view.
class AuditView : public ResultsTableView {
 public:
  void TableReset() override { ++resets; }
  void RowsArrived(std::int64_t first, std::int64_t last) override { arrived.emplace_back(first, last); }
  void StatusChanged() override { ++statuses; }
  int resets = 0, statuses = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> arrived;
};

class RecordsWindowTest : public StoreRig {
 protected:
  RecordsWindowTest() : ports(host.ports()), ws(folder.path()), window(ws, ports, service) {
    window.SetView(&view);
    window.audit().SetView(&auditView);
    window.SetPrinter([this](const ResultsPrintRequest& request) { printed.push_back(request); });
  }
  void SetUp() override {
    StoreRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(config.path());
    store = Open();
    ASSERT_TRUE(store);
    // The program's own trail, sending each entry to the store at once.
    StoreAuditTrail::Options options;
    options.queueFile = folder.path() / "audit.queue";
    options.open = [this] {
      ConnectionOpen c = Connect();
      StoreOpenResult out;
      if (!c) {
        out.error = c.error;
        return out;
      }
      return ResultsStore::Open(std::move(c.connection), clock);
    };
    options.clock = &clock;
    options.author = AuditAuthor{"ann", "Ann Analyst"};
    trail = std::make_unique<StoreAuditTrail>(options);
    window.SetAuditTrail(trail.get());
    window.signSession().now = [this] { return now; };
    monday = test::DailyRecord(folder.path() / "monday", test::DayContext(clock.now, 0));
    tuesday = test::DailyRecord(folder.path() / "tuesday", test::DayContext(clock.now, 1));
    ASSERT_TRUE(store->WriteSequence(monday));
    ASSERT_TRUE(store->WriteSequence(tuesday));
    // Monday's results as the program writes them; Tuesday's are not there.
    std::ofstream(fs::path(monday.folder) / kResultsDocumentName, std::ios::binary) << test::ResultsDocument();
  }
  void TearDown() override {
    trail.reset();
    user.reset();
  }

  void Answer() { service.RunAll(*store); }
  // The first row of the table that is a result of the sequence in folder.
  std::int64_t RowOf(const SequenceRecord& record) {
    for (std::int64_t row = 0; row < window.table().RowCount(); ++row) {
      if (window.table().Row(row) == nullptr) Answer();
      if (const StoredResult* r = window.table().Row(row); r && r->folder == record.folder) return row;
    }
    ADD_FAILURE() << "no row of " << record.folder;
    return -1;
  }
  // The next "SIGN" answers with the lab's key of name and its passphrase.
  void SignAs(const std::string& name, const std::string& passphrase) {
    host.dialogScripts[Dialog::Sign].push_back([=](DialogFields& f) {
      auto& fields = dynamic_cast<SignFields&>(f);
      fields.keyFile = LabKeys::Get()(name + ".p12").string();
      for (char c : passphrase) fields.passphrase.Append(c);
      return true;
    });
  }
  std::string RecordHead(const SequenceRecord& record) const {
    return "Record: " + record.name +
           ", results version 1: " + (fs::path(record.folder) / kResultsDocumentName).string();
  }
  // An entry of the trail at day days after the clock's time.
  AuditEntry Entry(AuditAction action, AuditObject object, const fs::path& file, const std::string& item, int day,
                   std::optional<std::string> oldValue = std::nullopt,
                   std::optional<std::string> newValue = std::nullopt, const std::string& reason = "") const {
    AuditEntry e = AuditChange(action, object, file.string(), item, std::move(oldValue), std::move(newValue), reason);
    StampAuditEntry(e, AuditAuthor{"rob", "Rob Reviewer"},
                    StoreTime{clock.now.utc + day * test::kDaySeconds, clock.now.offsetMinutes});
    return e;
  }
  std::vector<std::int64_t> ShownNumbers() {
    std::vector<std::int64_t> out;
    for (const AuditEntry& e : window.audit().entries()) out.push_back(e.seq);
    return out;
  }

  const test::TimeZone zone{test::kCentralEurope};
  test::TempFolder config;
  std::unique_ptr<test::LabUser> user;
  test::FakeWindow host;
  WindowPorts ports;
  Workspace ws;
  test::FakeStoreService service;
  ResultsWindow window;
  RecordingView view;
  AuditView auditView;
  std::unique_ptr<ResultsStore> store;
  std::unique_ptr<StoreAuditTrail> trail;
  std::int64_t now = kMonday;
  SequenceRecord monday, tuesday;
  std::vector<ResultsPrintRequest> printed;
};

// A row's sequence record, signed by Ann and reviewed by Rob in the window: listed as
// ListSignatures gives it, the signings in the store, and both on the table's printout
// beside another sequence that is not signed.
TEST_P(RecordsWindowTest, ARowsRecordIsSignedListedAndPrintedWithItsSignatures) {
  window.Refresh();
  Answer();
  EXPECT_EQ(
      window.RecordLines(),
      std::vector<std::string>{"Choose a row of the table: its sequence's record and signatures are shown here."});
  EXPECT_FALSE(window.SignRecord());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Choose a row of the table first: its sequence's record is signed.");
  EXPECT_TRUE(host.dialogsRun.empty());

  const std::int64_t mondayRow = RowOf(monday);
  window.SelectRow(mondayRow);
  // Read on the store's thread: nothing is told before it answers.
  EXPECT_EQ(window.RecordLines(), (std::vector<std::string>{RecordHead(monday), "Reading the signatures..."}));
  Answer();
  EXPECT_EQ(window.RecordLines(), (std::vector<std::string>{RecordHead(monday), "Not signed"}));
  const int told = view.records;

  SignAs("ann", "ann-secret");
  ASSERT_TRUE(window.SignRecord());
  Answer();
  EXPECT_GT(view.records, told);
  now = kTuesday;
  SignAs("rob", "rob-secret");
  ASSERT_TRUE(window.SignRecord());
  Answer();
  const std::vector<std::string> signatures{"Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid",
                                            "Reviewed by Rob Reviewer, 2025-03-05 10:05:07 +01:00, valid"};
  std::vector<std::string> expected{RecordHead(monday)};
  expected.insert(expected.end(), signatures.begin(), signatures.end());
  EXPECT_EQ(window.RecordLines(), expected);
  // The signings went to the store through the program's trail: that version is signed.
  const StoreAnswer<std::vector<StoredSignature>> stored = store->Signatures(monday.folder, 1);
  ASSERT_TRUE(stored) << stored.outcome.error;
  ASSERT_EQ(stored.value.size(), 2u);
  EXPECT_EQ(stored.value[0].printedName, "Ann Analyst");
  EXPECT_EQ(stored.value[1].meaning, "Reviewed by");

  // Tuesday's row: its own record, which has none.
  window.SelectRow(RowOf(tuesday));
  Answer();
  EXPECT_EQ(window.RecordLines(), (std::vector<std::string>{RecordHead(tuesday), "Not signed"}));

  window.PrintTable();
  Answer();
  ASSERT_EQ(printed.size(), 1u);
  const std::vector<std::string>& lines = printed[0].lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Signatures of the records");
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
  const auto mondayAt = at(RecordHead(monday).substr(8));
  const auto tuesdayAt = at(RecordHead(tuesday).substr(8));
  ASSERT_NE(mondayAt, lines.end()) << ::testing::PrintToString(lines);
  ASSERT_NE(tuesdayAt, lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(*(mondayAt + 1), "    " + signatures[0]);
  EXPECT_EQ(*(mondayAt + 2), "    " + signatures[1]);
  EXPECT_EQ(*(tuesdayAt + 1), "    Not signed");
  // Each record once, however many of its rows the table holds.
  EXPECT_EQ(lines.size(), 1u + 3u + 2u);

  // One digit of a result changed behind the program's back: the window says so.
  const fs::path document = fs::path(monday.folder) / kResultsDocumentName;
  std::string text = test::ReadText(document);
  text.replace(text.find("<D>12.5</D>"), 11, "<D>12.6</D>");
  std::ofstream(document, std::ios::binary) << text;
  window.SelectRow(mondayRow);
  Answer();
  const std::vector<std::string> changed = window.RecordLines();
  ASSERT_GE(changed.size(), 2u);
  EXPECT_TRUE(changed[1].starts_with("Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, not valid")) << changed[1];
}

// The audit trail of the row's sequence, of a calibration file with its record and the
// versions kept of it, and of a time: each filtered as the fields say, new entries added
// at the end without the rows shown going, a field that does not read refused with the
// trail left as shown, and the trail printed as shown.
TEST_P(RecordsWindowTest, TheAuditTrailOfASequenceACalibrationAndATime) {
  const fs::path lab = folder.path() / "lab";
  fs::create_directories(lab);
  std::ofstream(lab / "nitrate.v1.animl") << "kept";
  const fs::path mondayFolder = monday.folder;
  const std::vector<AuditEntry> entries{
      Entry(AuditAction::Created, AuditObject::File, mondayFolder / "01_Std_1.wvd", "data file", 0),
      Entry(AuditAction::Modified, AuditObject::CalibrationField, lab / "nitrate.cal",
            "Entry 2 (mid.wvd) Concentration", 1, "0.002", "0.003", "weighed again"),
      Entry(AuditAction::Created, AuditObject::File, lab / "nitrate.v1.animl",
            "signed calibration results version 1, kept before calibration results version 2 is written", 1),
      Entry(AuditAction::Modified, AuditObject::File, lab / "nitrate.animl", "results of the calibration", 2),
      Entry(AuditAction::Created, AuditObject::File, lab / "other.cal", "calibration file, 3 entries", 2),
      Entry(AuditAction::Modified, AuditObject::Method, "", "slot 1 Carrier", 3, "", "HNO3"),
  };
  ASSERT_TRUE(store->AppendAudit(entries));
  window.Refresh();
  Answer();

  AuditFilterFields fields;
  EXPECT_FALSE(window.ShowAudit(fields));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Choose a row of the results table first: the audit trail of its sequence is shown.");
  EXPECT_FALSE(window.audit().Shown());

  window.SelectRow(RowOf(monday));
  ASSERT_TRUE(window.ShowAudit(fields));
  EXPECT_TRUE(window.audit().Waiting());
  EXPECT_EQ(window.audit().Status(), "Reading the audit trail...");
  EXPECT_EQ(window.audit().RowCount(), 0);
  Answer();
  ASSERT_EQ(ShownNumbers(), std::vector<std::int64_t>{1});
  EXPECT_EQ(window.audit().Status(), "1 entry");
  EXPECT_EQ(window.auditShownText(), "the sequence monday (" + monday.folder + ")");
  const std::string cells[kAuditColumns] = {"1",         "2027-01-01T01:00:00+01:00",
                                            "rob",       "Rob Reviewer",
                                            "created",   "file " + entries[0].file,
                                            "data file", "",
                                            "",          ""};
  for (int c = 0; c < kAuditColumns; ++c) EXPECT_EQ(window.audit().Cell(0, c), cells[c]) << c;

  // An entry made since: the same trail asked again takes only it, after the others.
  const int resets = auditView.resets;
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{
      Entry(AuditAction::Created, AuditObject::File, mondayFolder / kResultsCsvName, "results of the sequence", 4)}));
  window.audit().Reload();
  Answer();
  EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, 7}));
  EXPECT_EQ(auditView.resets, resets);
  ASSERT_FALSE(auditView.arrived.empty());
  EXPECT_EQ(auditView.arrived.back(), (std::pair<std::int64_t, std::int64_t>{1, 1}));

  // A calibration: its file, its record and the version kept of it; not another's.
  fields.scope = AuditScope::CalibrationFile;
  fields.calibration = (lab / "nitrate.cal").string();
  ASSERT_TRUE(window.ShowAudit(fields));
  Answer();
  EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_EQ(window.audit().Cell(0, kAuditOldValue), "0.002");
  EXPECT_EQ(window.audit().Cell(0, kAuditNewValue), "0.003");
  EXPECT_EQ(window.audit().Cell(0, kAuditReason), "weighed again");
  fields.text = "ENTRY 2";
  ASSERT_TRUE(window.ShowAudit(fields));
  Answer();
  EXPECT_EQ(ShownNumbers(), std::vector<std::int64_t>{2});
  fields.calibration = "";
  EXPECT_FALSE(window.ShowAudit(fields));
  EXPECT_EQ(host.boxes.back().text, "Name the calibration file whose audit trail is shown (Browse... chooses one).");

  // Every entry of two local days.
  fields = AuditFilterFields{AuditScope::Everything, "", "2027-01-02", "2027-01-03", ""};
  ASSERT_TRUE(window.ShowAudit(fields));
  Answer();
  EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{2, 3, 4, 5}));
  const std::string shown = window.auditShownText();
  EXPECT_EQ(shown, "every entry, from 2027-01-02, to 2027-01-03");

  // Dates that do not stand are refused, and the trail stays as it was.
  EXPECT_FALSE(window.ShowAudit(AuditFilterFields{AuditScope::Everything, "", "2027-01-03", "2027-01-02", ""}));
  EXPECT_EQ(host.boxes.back().text, "From 2027-01-03 is after To 2027-01-02.\nThe audit trail shown stays as it was.");
  EXPECT_FALSE(window.ShowAudit(AuditFilterFields{AuditScope::Everything, "", "2027-02-30", "", ""}));
  EXPECT_TRUE(service.works.empty());
  EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{2, 3, 4, 5}));
  EXPECT_EQ(window.auditShownText(), shown);

  // Printed as shown: a heading, each entry's lines beside its number.
  window.PrintAudit();
  ASSERT_EQ(printed.size(), 1u);
  const ResultsPrintRequest& request = printed[0];
  EXPECT_EQ(request.title, "Audit trail");
  EXPECT_NE(request.heading.find("Audit trail: every entry, from 2027-01-02, to 2027-01-03"), std::string::npos)
      << request.heading;
  EXPECT_NE(request.heading.find("4 entries"), std::string::npos) << request.heading;
  ASSERT_TRUE(request.table);
  const std::vector<std::vector<std::string>>& rows = request.table->rows;
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "2");
  EXPECT_EQ(rows[0][1], "2027-01-02T01:00:00+01:00  modified by Rob Reviewer (rob)");
  const auto has = [&](const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row[1] == text; });
  };
  EXPECT_TRUE(has("old value: 0.002"));
  EXPECT_TRUE(has("new value: 0.003"));
  EXPECT_TRUE(has("reason: weighed again"));
  // Each entry's number once, on its first line.
  std::vector<std::string> numbers;
  for (const auto& row : rows)
    if (!row[0].empty()) numbers.push_back(row[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "4", "5"}));
  // While a question is out, nothing is printed.
  ASSERT_TRUE(window.ShowAudit(fields));
  window.PrintAudit();
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_EQ(host.boxes.back().text,
            "The audit trail is still being read from the results store; print it once it is shown.");
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsWindowTest, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineName);

}  // namespace
}  // namespace marvane
