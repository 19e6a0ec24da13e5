// A calibration's record in the calibration window, signed with the lab's keys: Save
// writes NAME.animl beside NAME.cal; Sign... signs it and the window and the printout show
// its signatures, or "Not signed"; a Save after the signing keeps the signed document as
// its version, byte for byte and still valid, and records it; a calibration not saved is
// saved first when the operator says so; a record that cannot be written is told with the
// calibration file saved; a sequence's calibration.cal has the sequence's results as its
// record, which the window never writes.

#include <gtest/gtest.h>

#include <fstream>

#include "calibration_runs.h"
#include "calibration_window/calibration_window_logic.h"
#include "fake_audit_trail.h"
#include "fake_window.h"
#include "lab_keys.h"
#include "records/record_versions.h"
#include "time_zone.h"
#include "tool_test_support.h"
#include "workspace/dialogs.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::kMonday;
using test::LabKeys;

class CalibrationRecordTest : public ::testing::Test {
 protected:
  CalibrationRecordTest() : ports(window.ports()), logic(ws, ports) {}
  void SetUp() override {
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(config.path());
    logic.SetAuditTrail(&audit);
    logic.SetPrinter([this](const CalibrationPrintRequest& request) { printed.push_back(request); });
    logic.signSession().now = [] { return kMonday; };
    test::WriteRun(File("low.wvd"), {39, 41});
    test::WriteRun(File("mid.wvd"), {99});
    test::WriteRun(File("high.wvd"), {157, 159});
    auto& script = window.dialogScripts[Dialog::CalibrationEntry];
    for (const char* concentration : {"1e-4", "1e-3", "1e-2"})
      script.push_back([concentration](DialogFields& f) {
        auto& fields = dynamic_cast<CalibrationEntryFields&>(f);
        fields.role = CalibrationRole::Standard;
        fields.concentration = concentration;
        return fields.check(fields).empty();
      });
    for (const char* run : {"low.wvd", "mid.wvd", "high.wvd"}) ASSERT_TRUE(logic.AddRun(File(run)));
  }
  void TearDown() override { user.reset(); }

  fs::path File(const std::string& name) const { return dir.path() / name; }
  void SaveAs(const fs::path& file) {
    window.fileChoices.push_back(FileChoice{file, 1});
    ASSERT_TRUE(logic.SaveAs());
  }
  void SignAs(const std::string& name, const std::string& passphrase) {
    window.dialogScripts[Dialog::Sign].push_back([=](DialogFields& f) {
      auto& fields = dynamic_cast<SignFields&>(f);
      fields.keyFile = LabKeys::Get()(name + ".p12").string();
      for (char c : passphrase) fields.passphrase.Append(c);
      return true;
    });
  }
  std::vector<AuditEntry> EntriesOf(const fs::path& file) const {
    std::vector<AuditEntry> out;
    for (const AuditEntry& e : audit.entries)
      if (e.file == file.string()) out.push_back(e);
    return out;
  }

  const test::TimeZone zone{test::kCentralEurope};
  test::TempFolder dir;
  test::TempFolder config;
  std::unique_ptr<test::LabUser> user;
  Workspace ws = test::StartedWorkspace();
  test::FakeWindow window;
  WindowPorts ports;
  CalibrationWindow logic;
  test::FakeAuditTrail audit;
  std::vector<CalibrationPrintRequest> printed;
};

TEST_F(CalibrationRecordTest, SaveWritesTheRecordThatSignIsSignsAndASignedOneIsKeptAsItsVersion) {
  EXPECT_EQ(logic.RecordLines(),
            std::vector<std::string>{"Record: none yet; Save writes the calibration's record beside its file."});
  SaveAs(File("nitrate.cal"));
  const fs::path record = File("nitrate.animl");
  ASSERT_TRUE(fs::exists(record));
  EXPECT_NE(test::ReadText(record).find("<AnIML"), std::string::npos);
  const std::vector<AuditEntry> written = EntriesOf(record);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].action, AuditAction::Created);
  EXPECT_EQ(written[0].item, "results of the calibration");
  EXPECT_EQ(written[0].newValue->rfind("SHA-256 ", 0), 0u);
  EXPECT_EQ(logic.RecordLines(), (std::vector<std::string>{"Record: " + record.string(), "Not signed"}));

  SignAs("ann", "ann-secret");
  ASSERT_TRUE(logic.Sign());
  const std::string signature = "Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid";
  EXPECT_EQ(logic.RecordLines(), (std::vector<std::string>{"Record: " + record.string(), signature}));
  ASSERT_EQ(audit.Of(AuditAction::Signed).size(), 1u);
  EXPECT_EQ(audit.Of(AuditAction::Signed)[0].file, record.string());
  EXPECT_EQ(audit.Of(AuditAction::Signed)[0].item, "signature 1 \"Measured by\" of results version 1");
  logic.Print();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].signatures, (std::vector<std::string>{"Record: " + record.string(), signature}));

  // A change not saved: the window and the printout say the record is of the file as saved.
  ASSERT_TRUE(logic.EditCell(1, kColumnConcentration, "2e-3"));
  EXPECT_EQ(logic.RecordLines().back(),
            "The calibration shown has changes that are not saved: the record and its signatures are of the file as "
            "saved.");
  logic.Print();
  EXPECT_EQ(printed[1].signatures.back(),
            "The calibration printed has changes that are not saved in its file or its record.");

  // Saved again: the signed record is kept as version 1, as it was, and still valid; the
  // new one is version 2, not signed.
  const std::string signedText = test::ReadText(record);
  ASSERT_TRUE(logic.Save());
  const fs::path kept = File("nitrate.v1.animl");
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(test::ReadText(kept), signedText);
  EXPECT_TRUE(VerifyAnimlFile(kept, *test::Anchors("lab-ca.pem"), {}).AllValid());
  const std::vector<AuditEntry> keptEntries = EntriesOf(kept);
  ASSERT_EQ(keptEntries.size(), 1u);
  EXPECT_EQ(keptEntries[0].item,
            "signed calibration results version 1, kept before calibration results version 2 is written");
  EXPECT_EQ(EntriesOf(record).back().action, AuditAction::Created);  // a new document beside the kept one
  EXPECT_NE(test::ReadText(record), signedText);
  std::string error;
  EXPECT_EQ(AnimlFileSigned(record, error), std::optional<bool>(false)) << error;
  EXPECT_EQ(logic.RecordLines(), (std::vector<std::string>{"Record: " + record.string(), "Not signed"}));
  // Its signing is of version 2.
  SignAs("ann", "ann-secret");
  ASSERT_TRUE(logic.Sign());
  EXPECT_EQ(audit.Of(AuditAction::Signed).back().item, "signature 1 \"Measured by\" of results version 2");
}

// Sign... of a calibration that has no file asks to save it first; No signs nothing.
TEST_F(CalibrationRecordTest, ACalibrationNotSavedIsSavedFirstWhenTheOperatorSaysSo) {
  const std::size_t before = audit.entries.size();
  window.dialogsRun.clear();
  window.boxAnswers.push_back(IDNO);
  EXPECT_FALSE(logic.Sign());
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, "The calibration is not saved. Save it, so that its record is written and signed?");
  EXPECT_TRUE(window.dialogsRun.empty());
  EXPECT_EQ(audit.entries.size(), before);
  EXPECT_FALSE(fs::exists(File("river.cal")));

  window.boxAnswers.push_back(IDYES);
  window.fileChoices.push_back(FileChoice{File("river.cal"), 1});
  SignAs("ann", "ann-secret");
  ASSERT_TRUE(logic.Sign());
  EXPECT_TRUE(fs::exists(File("river.cal")));
  EXPECT_TRUE(VerifyAnimlFile(File("river.animl"), *test::Anchors("lab-ca.pem"), {}).AllValid());
}

// A record that cannot be written is told; the calibration file is saved all the same.
TEST_F(CalibrationRecordTest, ARecordThatCannotBeWrittenIsToldAndTheCalibrationStaysSaved) {
  fs::create_directories(File("nitrate.animl"));
  SaveAs(File("nitrate.cal"));
  EXPECT_TRUE(fs::is_regular_file(File("nitrate.cal")));
  EXPECT_FALSE(logic.modified());
  ASSERT_FALSE(window.boxes.empty());
  EXPECT_TRUE(window.boxes.back().text.starts_with("The calibration is saved in " + File("nitrate.cal").string() +
                                                   ", but its record " + File("nitrate.animl").string() +
                                                   " is not written: "))
      << window.boxes.back().text;
  EXPECT_TRUE(EntriesOf(File("nitrate.animl")).empty());
}

// A sequence's calibration.cal: its record is the sequence's results.animl, which the
// window lists and signs but never writes.
TEST_F(CalibrationRecordTest, ASequencesCalibrationHasTheSequencesResultsAsItsRecord) {
  const fs::path sequence = File("monday");
  fs::create_directories(sequence);
  std::ofstream(sequence / "sequence.csv") << "name,role\n";
  std::ofstream(sequence / kResultsDocumentName, std::ios::binary) << test::ResultsDocument();
  const std::string results = test::ReadText(sequence / kResultsDocumentName);
  SaveAs(sequence / "calibration.cal");
  EXPECT_EQ(test::ReadText(sequence / kResultsDocumentName), results);
  EXPECT_FALSE(fs::exists(sequence / "calibration.animl"));
  const std::string head = "Record: " + (sequence / kResultsDocumentName).string() + " (the sequence's results)";
  EXPECT_EQ(logic.RecordLines(), (std::vector<std::string>{head, "Not signed"}));
  SignAs("ann", "ann-secret");
  ASSERT_TRUE(logic.Sign());
  EXPECT_EQ(logic.RecordLines(),
            (std::vector<std::string>{head, "Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid"}));
}

}  // namespace
}  // namespace marvane
