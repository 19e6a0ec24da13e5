// Signed records stay signed, in the store, the same cases on SQLite and on a real
// PostgreSQL server: a signing recorded in the audit trail marks its version of the record
// signed; results written again after it are the next version, written beside the signed
// one, which keeps its results as they were; each version is written once however often it
// is sent; and a store of the version before is brought up to the signatures.

#include <gtest/gtest.h>

#include <fstream>

#include "records/record_versions.h"
#include "results/schema.h"
#include "results/sequence_record.h"
#include "sequence_folder.h"
#include "store_rig.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::StoreRig;

class SignedVersionsTest : public StoreRig {
 protected:
  RecordContext Context() const {
    RecordContext c;
    c.instrument = InstrumentInfo{"fia-1", "", "Meter OK"};
    c.person = OperatorInfo{"jdoe", "Jane Doe"};
    c.started = clock.now;
    c.ended = StoreTime{clock.now.utc + 3600, 60};
    return c;
  }
  SequenceRecord Record() {
    RecordBuild<SequenceRecord> built = BuildSequenceRecord(sequence, Context());
    EXPECT_TRUE(built) << built.error;
    return built.record;
  }
  // The signing's audit entry as the signing records it.
  AuditEntry Signing(const fs::path& document, int number, SignatureMeaning meaning, int version,
                     const std::string& name) const {
    AuditEntry e =
        AuditChange(AuditAction::Signed, AuditObject::File, document.string(), SigningItem(number, meaning, version),
                    "SHA-256 " + std::string(64, 'a'), "SHA-256 " + std::string(64, 'b'), "Run of the day");
    e.authorName = name;
    e.authorRole = MeaningRole(meaning);
    StampAuditEntry(e, AuditAuthor{"ann", "Ann's account"}, StoreTime{clock.now.utc + number, 60});
    return e;
  }
  // The concentration of each result row of a version of the sequence, in row order.
  std::vector<double> Concentrations(int version) {
    std::vector<double> out;
    ConnectionOpen c = Connect();
    EXPECT_TRUE(c) << c.error;
    SqlOutcome outcome;
    auto s = c.connection->Prepare(
        "SELECT r.concentration FROM results r JOIN sequences s ON s.id = r.sequence_id WHERE s.version = ?"
        " ORDER BY r.row_number",
        outcome);
    const SqlParam params[] = {SqlParam(std::int64_t{version})};
    EXPECT_TRUE(s && s->Run(params)) << outcome.error;
    while (s && s->Step()) out.push_back(s->IsNull(0) ? -1 : s->Real(0));
    return out;
  }

  void SetUp() override {
    StoreRig::SetUp();
    if (IsSkipped()) return;
    sequence = folder.path() / "monday";
    test::WriteSequenceFolder(sequence, test::DailyRows(1.0));
  }

  fs::path sequence;
};

TEST_P(SignedVersionsTest, ResultsWrittenAgainAfterASigningAreTheNextVersionBesideTheSignedOne) {
  auto store = Open();
  ASSERT_TRUE(store);
  const fs::path document = sequence / kResultsDocumentName;
  std::ofstream(document) << "<AnIML><SignatureSet><Signature Id=\"signature-1\"/></SignatureSet></AnIML>";
  const SequenceRecord first = Record();
  EXPECT_EQ(first.version, 1);
  ASSERT_EQ(store->WriteSequence(first).status, WriteStatus::Written);
  const std::vector<double> signedResults = Concentrations(1);
  ASSERT_FALSE(signedResults.empty());

  // Signed: measured by Ann, reviewed by Rob; the version is marked signed.
  ASSERT_TRUE(store->AppendAudit(
      std::vector<AuditEntry>{Signing(document, 1, SignatureMeaning::MeasuredBy, 1, "Ann Analyst"),
                              Signing(document, 2, SignatureMeaning::ReviewedBy, 1, "Rob Reviewer")}));
  StoreAnswer<std::vector<StoredSignature>> signatures = store->Signatures(sequence.string(), 1);
  ASSERT_TRUE(signatures) << signatures.outcome.error;
  ASSERT_EQ(signatures.value.size(), 2u);
  const StoredSignature& ann = signatures.value[0];
  EXPECT_EQ(ann.record, sequence.string());
  EXPECT_EQ(ann.version, 1);
  EXPECT_EQ(ann.number, 1);
  EXPECT_EQ(ann.meaning, "Measured by");
  EXPECT_EQ(ann.printedName, "Ann Analyst");
  EXPECT_EQ(ann.account, "ann");
  EXPECT_EQ(ann.time, (StoreTime{clock.now.utc + 1, 60}));
  EXPECT_EQ(ann.reason, "Run of the day");
  EXPECT_EQ(ann.document, document.string());
  EXPECT_EQ(ann.documentSha256, std::string(64, 'b'));
  EXPECT_EQ(signatures.value[1].meaning, "Reviewed by");
  EXPECT_EQ(signatures.value[1].printedName, "Rob Reviewer");
  EXPECT_GT(signatures.value[1].auditSeq, ann.auditSeq);
  // Each carries the head of the trail it was signed at: the entry before its own.
  const StoreAnswer<std::vector<AuditEntry>> trail = store->AuditEntries();
  ASSERT_TRUE(trail);
  EXPECT_EQ(ann.head, AuditHead{});  // the first entry of the trail: its head was the empty trail's
  const AuditEntry& beforeRob = trail.value[static_cast<std::size_t>(signatures.value[1].auditSeq - 2)];
  EXPECT_EQ(signatures.value[1].head, (AuditHead{beforeRob.seq, beforeRob.hash}));
  EXPECT_EQ(signatures.value[1].head.seq, ann.auditSeq);

  // The results written again with other settings, from the same runs: the signed document
  // goes aside, and the store takes the new results as version 2, with the same key.
  const KeptResults kept = KeepSignedResults(sequence);
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_EQ(kept.version, 2);
  Sequence rows;
  for (const test::FolderRow& r : test::DailyRows(1.0)) rows.push_back(r.row);
  Calibration other = DefaultSequenceSettings();
  other.model = CalibrationModel::Nernst;
  other.analysis.cutOffLevel = 2;
  other.analysis.peakWidth = 1;
  const SequenceResults again = CalibrateSequence(rows, sequence, other);
  ASSERT_TRUE(WriteFileAtomically(sequence / kResultsCsvName, ResultsCsv(again)));
  std::ofstream(document) << "<AnIML/>";
  const SequenceRecord second = Record();
  EXPECT_EQ(second.key, first.key);
  EXPECT_EQ(second.version, 2);
  ASSERT_EQ(store->WriteSequence(second).status, WriteStatus::Written);
  EXPECT_EQ(store->WriteSequence(second).status, WriteStatus::AlreadyStored);
  EXPECT_EQ(store->WriteSequence(first).status, WriteStatus::AlreadyStored);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 2);
  // The signed version's results are as they were; the new ones differ.
  EXPECT_EQ(Concentrations(1), signedResults);
  EXPECT_NE(Concentrations(2), signedResults);
  // Only the newest version counts in what the store answers: its results, its check in
  // the chart, its calibration in the electrode's history, once each.
  const auto counted = [&] {
    const StoreAnswer<std::int64_t> results = store->CountResults({});
    const StoreAnswer<std::vector<StoredResult>> listed = store->Results({}, {}, 0, 100);
    const StoreAnswer<std::vector<CheckPoint>> checks = store->CheckSeries("Check 1e-4", 1e-4);
    const StoreAnswer<std::vector<CheckChartEntry>> charts = store->CheckCharts();
    const StoreAnswer<std::vector<CalibrationPoint>> calibrations = store->CalibrationHistory();
    EXPECT_TRUE(results && listed && checks && charts && calibrations);
    EXPECT_EQ(static_cast<std::int64_t>(listed.value.size()), results.value);
    EXPECT_EQ(charts.value.size(), 1u);
    return std::vector<std::int64_t>{results.value, static_cast<std::int64_t>(checks.value.size()),
                                     charts.value.empty() ? -1 : charts.value[0].points,
                                     static_cast<std::int64_t>(calibrations.value.size())};
  };
  const std::int64_t rowCount = static_cast<std::int64_t>(rows.size());
  EXPECT_EQ(counted(), (std::vector<std::int64_t>{rowCount, 1, 1, 1}));
  std::vector<double> listed(rows.size());
  for (const StoredResult& r : store->Results({}, {}, 0, 100).value)
    listed.at(static_cast<std::size_t>(r.record.row - 1)) =
        std::isnan(r.record.result.concentration) ? -1 : r.record.result.concentration;
  EXPECT_EQ(listed, Concentrations(2));
  const double firstSlope = store->CalibrationHistory().value.at(0).slopePercent;

  // Version 2 signed and written again with a calibration of its own: that calibration
  // stands for the one before in the electrode's history.
  std::ofstream(document) << "<AnIML><SignatureSet><Signature Id=\"signature-1\"/></SignatureSet></AnIML>";
  ASSERT_TRUE(KeepSignedResults(sequence));
  Calibration warmer = DefaultSequenceSettings();
  warmer.temperature = 35;  // the same slope is a smaller share of Nernst's
  const SequenceResults third = CalibrateSequence(rows, sequence, warmer);
  ASSERT_TRUE(SaveCalibration(sequence / kSequenceCalibrationName, third.calibration));
  ASSERT_TRUE(WriteFileAtomically(sequence / kResultsCsvName, ResultsCsv(third)));
  std::ofstream(document) << "<AnIML/>";
  ASSERT_EQ(store->WriteSequence(Record()).status, WriteStatus::Written);
  EXPECT_EQ(counted(), (std::vector<std::int64_t>{rowCount, 1, 1, 1}));
  EXPECT_NE(store->CalibrationHistory().value.at(0).slopePercent, firstSlope);
  EXPECT_EQ(store->CalibrationHistory().value.at(0).slopePercent, third.fit.slopePercent);

  // Version 2 is not signed until someone signs it; the signing sent twice is kept once.
  signatures = store->Signatures(sequence.string(), 2);
  ASSERT_TRUE(signatures);
  EXPECT_TRUE(signatures.value.empty());
  const AuditEntry approval = Signing(document, 1, SignatureMeaning::MeasuredBy, 2, "Ann Analyst");
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{approval}));
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{approval}));
  EXPECT_EQ(store->Signatures(sequence.string(), 2).value.size(), 1u);
  EXPECT_EQ(store->Signatures(sequence.string(), 1).value.size(), 2u);
  EXPECT_EQ(store->Signatures(sequence.string()).value.size(), 3u);
  // A signing the program did not word stays in the trail alone.
  AuditEntry foreign = approval;
  foreign.key.clear();
  foreign.item = "signature of some other kind";
  StampAuditEntry(foreign, AuditAuthor{"ann", "Ann"}, clock.now);
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{foreign}));
  EXPECT_EQ(store->Signatures(sequence.string()).value.size(), 3u);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail WHERE action = 'signed'"), 4);
}

// A calibration's document, or any AnIML file signed alone, is its own record.
TEST_P(SignedVersionsTest, AnotherSignedDocumentIsItsOwnRecord) {
  auto store = Open();
  ASSERT_TRUE(store);
  const fs::path document = folder.path() / "nitrate.animl";
  ASSERT_TRUE(store->AppendAudit(
      std::vector<AuditEntry>{Signing(document, 1, SignatureMeaning::ApprovedBy, 1, "Amy Approver")}));
  const StoreAnswer<std::vector<StoredSignature>> signatures = store->Signatures(document.string());
  ASSERT_TRUE(signatures);
  ASSERT_EQ(signatures.value.size(), 1u);
  EXPECT_EQ(signatures.value[0].meaning, "Approved by");
  EXPECT_TRUE(store->Signatures(folder.path().string()).value.empty());
}

TEST_P(SignedVersionsTest, AStoreOfTheVersionBeforeGetsTheSignaturesAndKeepsWhatItHeld) {
  {
    ConnectionOpen c = Connect();
    ASSERT_TRUE(c) << c.error;
    ASSERT_TRUE(c.connection->Execute("CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    for (int version = 1; version < kStoreSchemaVersion; ++version)
      for (const std::string& statement : SchemaMigration(version, c.connection->Dialect()))
        ASSERT_TRUE(c.connection->Execute(statement)) << statement;
    ASSERT_TRUE(c.connection->Execute("INSERT INTO meta (name, value) VALUES ('schema_version', '" +
                                      std::to_string(kStoreSchemaVersion - 1) + "')"));
    ASSERT_TRUE(c.connection->Execute("INSERT INTO instruments (host, driver, modules) VALUES ('fia-1', '', '')"));
    ASSERT_TRUE(c.connection->Execute(
        "INSERT INTO sequences (seq_key, version, name, folder, instrument_id, operator_account, operator_name,"
        " method, period, started_utc, started_offset, ended_utc, ended_offset, stored_utc)"
        " VALUES ('k', 1, 'monday', '/lab/monday', 1, 'jdoe', 'Jane Doe', 'Nitrate', 0.1, 0, 0, 0, 0, 0)"));
  }
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(Scalar("SELECT CAST(value AS INTEGER) FROM meta WHERE name = 'schema_version'"), kStoreSchemaVersion);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM signatures"), 0);
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{
      Signing("/lab/monday/results.animl", 1, SignatureMeaning::MeasuredBy, 1, "Ann Analyst")}));
  EXPECT_EQ(store->Signatures("/lab/monday", 1).value.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, SignedVersionsTest, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineName);

}  // namespace
}  // namespace marvane
