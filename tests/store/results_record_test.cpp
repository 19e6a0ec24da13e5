// What the store's rules do without a database: times with their offset, marvane.conf and
// the store's address, the queue file, SHA-256, results.csv read back, and the record a
// sequence's folder makes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/conf_file.h"
#include "common/sha256.h"
#include "results/audit_queue.h"
#include "results/sequence_record.h"
#include "results/store_config.h"
#include "results/store_queue.h"
#include "results/store_time.h"
#include "sequence/sequence_folder.h"
#include "sequence_folder.h"
#include "store/postgres_connection.h"
#include "test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(StoreTime, IsWrittenWithItsOffsetAndReadBack) {
  struct Case {
    StoreTime time;
    const char* text;
  };
  for (const Case& c :
       {Case{{0, 0}, "1970-01-01T00:00:00+00:00"}, Case{{1798761600, 60}, "2027-01-01T01:00:00+01:00"},
        Case{{1798761600, -330}, "2026-12-31T18:30:00-05:30"}, Case{{951782400, 120}, "2000-02-29T02:00:00+02:00"}}) {
    EXPECT_EQ(StoreTimeText(c.time), c.text);
    const auto read = ParseStoreTime(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.time) << c.text;
  }
  EXPECT_EQ(ParseStoreTime("2027-01-01T00:00:00Z")->utc, 1798761600);
  for (const char* bad :
       {"", "2027-13-01", "2027-01-01T25:00:00Z", "2027-01-01T00:00:00+1", "yesterday", "2027-01-01 00:00:00"})
    EXPECT_FALSE(ParseStoreTime(bad)) << bad;
  // A date alone is the local day, from its first second to its last.
  const auto from = ParseStoreTime("2027-03-10");
  const auto to = ParseStoreTime("2027-03-10", true);
  ASSERT_TRUE(from && to);
  EXPECT_EQ(to->utc - from->utc, 86399);
}

TEST(StoreConfig, ReadsTheStoreSectionsUrl) {
  const std::string text =
      "# the lab's store\n[display]\nurl = not this\n[store]\n  url =  postgresql://lab@db.example/results  \n; done\n";
  const ConfSection read = ParseConfSection(text, kStoreSection);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.Value("url"), "postgresql://lab@db.example/results");
  EXPECT_FALSE(ParseConfSection("[store]\nother = 1\n", kStoreSection).Value("url"));
  EXPECT_EQ(ParseConfSection("[store\nurl = x\n", kStoreSection).error, "Line 1: a section line is \"[name]\"");
  EXPECT_EQ(ParseConfSection("[store]\nurl\n", kStoreSection).error, "Line 2: a setting is \"name = value\"");
}

TEST(StoreConfig, TheUrlNamesTheEngine) {
  struct Case {
    const char* url;
    bool ok;
    StoreEngine engine;
    const char* target;
  };
  for (const Case& c :
       {Case{"postgresql://lab@db/results", true, StoreEngine::Postgres, "postgresql://lab@db/results"},
        Case{"postgres://db/r", true, StoreEngine::Postgres, "postgres://db/r"},
        Case{"service=results", true, StoreEngine::Postgres, "service=results"},
        Case{"host=/tmp dbname=r", true, StoreEngine::Postgres, "host=/tmp dbname=r"},
        Case{"sqlite:/data/r.sqlite", true, StoreEngine::Sqlite, "/data/r.sqlite"},
        Case{"sqlite:///data/r.sqlite", true, StoreEngine::Sqlite, "/data/r.sqlite"},
        Case{"/data/r.sqlite", true, StoreEngine::Sqlite, "/data/r.sqlite"}, Case{"", false, StoreEngine::Sqlite, ""},
        Case{"sqlite:", false, StoreEngine::Sqlite, ""}, Case{"mysql-box", false, StoreEngine::Sqlite, ""}}) {
    StoreLocation location;
    std::string error;
    EXPECT_EQ(ParseStoreUrl(c.url, location, error), c.ok) << c.url;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(location.engine, c.engine) << c.url;
    EXPECT_EQ(location.target, c.target) << c.url;
  }
}

TEST(StoreConfig, CommandLineThenUserThenSystemThenTheDefault) {
  test::TempFolder folder;
  const fs::path user = folder.path() / "user.conf";
  const fs::path system = folder.path() / "system.conf";
  const fs::path data = folder.path() / "data";
  StoreLocation where;
  std::string error;
  ASSERT_TRUE(ResolveStoreLocation("", user, system, data, where, error)) << error;
  EXPECT_EQ(where.target, (data / "results.sqlite").string());
  EXPECT_EQ(where.source, "default");
  WriteText(system, "[store]\nurl = service=lab\n");
  ASSERT_TRUE(ResolveStoreLocation("", user, system, data, where, error));
  EXPECT_EQ(where.target, "service=lab");
  EXPECT_EQ(where.source, system.string());
  WriteText(user, "[store]\nurl = sqlite:/mine.sqlite\n");
  ASSERT_TRUE(ResolveStoreLocation("", user, system, data, where, error));
  EXPECT_EQ(where.target, "/mine.sqlite");
  ASSERT_TRUE(ResolveStoreLocation("postgresql://other/r", user, system, data, where, error));
  EXPECT_EQ(where.engine, StoreEngine::Postgres);
  EXPECT_EQ(where.source, "--store");
  WriteText(user, "[store]\nurl = nonsense\n");
  EXPECT_FALSE(ResolveStoreLocation("", user, system, data, where, error));
  EXPECT_NE(error.find(user.string() + ": [store] url: 'nonsense' names no store"), std::string::npos) << error;
  // A misspelt setting is not passed over; a user's file without [store] leaves the
  // system's in force.
  WriteText(user, "[store]\nulr = sqlite:/mine.sqlite\n");
  EXPECT_FALSE(ResolveStoreLocation("", user, system, data, where, error));
  EXPECT_NE(error.find("[store] has no setting \"ulr\""), std::string::npos) << error;
  WriteText(user, "[signing]\nca = /lab.pem\n");
  ASSERT_TRUE(ResolveStoreLocation("", user, system, data, where, error)) << error;
  EXPECT_EQ(where.target, "service=lab");
}

// [audit] reasons from the same files in the same order: the first that sets it wins; a
// value that is neither required nor optional is refused, and reasons are then asked.
TEST(StoreConfig, TheReasonsSettingIsReadAsTheStoreIs) {
  test::TempFolder folder;
  const fs::path user = folder.path() / "user.conf";
  const fs::path system = folder.path() / "system.conf";
  AuditSettings settings;
  std::string error;
  ASSERT_TRUE(ResolveAuditSettings(user, system, settings, error)) << error;
  EXPECT_FALSE(settings.reasonsRequired);
  EXPECT_EQ(settings.source, "");
  WriteText(system, "[store]\nurl = service=lab\n\n[audit]\nreasons = required\n");
  ASSERT_TRUE(ResolveAuditSettings(user, system, settings, error)) << error;
  EXPECT_TRUE(settings.reasonsRequired);
  EXPECT_EQ(settings.source, system.string());
  WriteText(user, "[store]\nurl = /mine.sqlite\n");  // says nothing of reasons: the system's stand
  ASSERT_TRUE(ResolveAuditSettings(user, system, settings, error)) << error;
  EXPECT_TRUE(settings.reasonsRequired);
  WriteText(user, "[audit]\n reasons = optional \n");
  ASSERT_TRUE(ResolveAuditSettings(user, system, settings, error)) << error;
  EXPECT_FALSE(settings.reasonsRequired);
  EXPECT_EQ(settings.source, user.string());
  WriteText(user, "[audit]\nreasons = always\n");
  EXPECT_FALSE(ResolveAuditSettings(user, system, settings, error));
  EXPECT_TRUE(settings.reasonsRequired);
  EXPECT_EQ(error, user.string() +
                       ": [audit] reasons is \"always\"; it takes required or optional. Reasons are asked "
                       "until it is mended.");
  WriteText(user, "[audit]\nreasons\n");
  EXPECT_FALSE(ResolveAuditSettings(user, system, settings, error));
  EXPECT_NE(error.find("Line 2: a setting is \"name = value\""), std::string::npos) << error;
}

TEST(StoreConfig, APasswordInTheConnectionStringIsRefused) {
  EXPECT_EQ(CheckPostgresConninfo("postgresql://lab@db/results"), "");
  EXPECT_EQ(CheckPostgresConninfo("service=results passfile=/home/lab/.pgpass"), "");
  for (const char* with : {"postgresql://lab:secret@db/results", "host=db password=secret dbname=r",
                           "postgresql://lab@db/results?password=secret"}) {
    const std::string refused = CheckPostgresConninfo(with);
    EXPECT_NE(refused.find("holds a password"), std::string::npos) << with;
    EXPECT_EQ(refused.find("secret"), std::string::npos) << "the refusal must not repeat the password";
  }
  EXPECT_NE(CheckPostgresConninfo("host='unclosed").find("does not read"), std::string::npos);
  const ConnectionOpen refused = OpenPostgresConnection("postgresql://lab:secret@db/results");
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.unreachable);
}

QueueItem Item(const std::string& path) {
  QueueItem item;
  item.path = path;
  item.context.instrument = {"fia-1", "/usr/lib/marvane/bench.so", "Meter OK\nTimer OK"};
  item.context.person = {"jdoe", "Jane \"JD\" Doe"};
  item.context.started = {1798761600, 60};
  item.context.ended = {1798765200, 60};
  return item;
}

TEST(StoreQueue, IsKeptInItsFileAndAddingAgainReplaces) {
  StoreQueue queue;
  AddToQueue(queue, Item("/lab/mon"));
  QueueItem calibration = Item("/lab/nitrate.cal");
  calibration.kind = QueueItem::Kind::CalibrationFile;
  AddToQueue(queue, calibration);
  QueueItem newer = Item("/lab/mon");
  newer.context.ended.utc += 60;
  AddToQueue(queue, newer);
  ASSERT_EQ(queue.items.size(), 2u);
  EXPECT_EQ(queue.items[0], newer);

  test::TempFolder folder;
  const fs::path file = StoreQueuePath(folder.path() / "state");
  {
    QueueFile q(file);
    ASSERT_TRUE(q.Locked());
    ASSERT_TRUE(q.Save(queue));
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  StoreQueue read;
  std::string note;
  QueueFile q(file);
  ASSERT_TRUE(q.Load(read, note));
  EXPECT_EQ(note, "");
  EXPECT_EQ(read, queue);
  StoreQueue decoded;
  std::string error;
  EXPECT_FALSE(DecodeStoreQueue("{\"version\": 2, \"items\": []}", decoded, error));
  EXPECT_EQ(error, "it is of another version");
}

TEST(StoreQueue, ADamagedQueueIsSetAsideAndTheQueueStartsEmpty) {
  test::TempFolder folder;
  const fs::path file = StoreQueuePath(folder.path());
  WriteText(file, "{\"version\": 1, \"items\": [ {\"kind\": ");
  StoreQueue queue;
  queue.items.push_back(Item("/x"));
  std::string note;
  QueueFile q(file);
  ASSERT_TRUE(q.Load(queue, note));
  EXPECT_TRUE(queue.items.empty());
  EXPECT_TRUE(fs::exists(fs::path(file) += ".damaged"));
  EXPECT_NE(note.find("marvane-tool store import"), std::string::npos) << note;
  EXPECT_EQ(StoreNoAnswerMessage("connection refused"),
            "The results store does not answer: connection refused; the results are kept in the sequence folder "
            "and will be sent when it answers");
}

// The audit queue keeps every field of its entries, a missing value as null; a damaged
// one is set aside with its entries kept, and the queue starts empty.
TEST(AuditQueue, KeepsItsEntriesAndSetsADamagedFileAside) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "state" / kAuditQueueFile;
  AuditEntry a = AuditChange(AuditAction::Deleted, AuditObject::CalibrationField, "/lab/c.cal", "Entry 2 (x.wvd)",
                             "standard 1e-05 mol/L", std::nullopt, "bad \"run\"");
  StampAuditEntry(a, AuditAuthor{"jdoe", "Jane Doe"}, StoreTime{1798761600, -300});
  AuditEntry b = AuditChange(AuditAction::Started, AuditObject::Run, "", "run");
  StampAuditEntry(b, AuditAuthor{"jdoe", ""}, StoreTime{1798761601, 0});
  std::string note;
  ASSERT_TRUE(QueueAuditEntries(file, std::vector<AuditEntry>{a}, note));
  ASSERT_TRUE(QueueAuditEntries(file, std::vector<AuditEntry>{b}, note));
  std::vector<AuditEntry> read;
  ASSERT_TRUE(ReadAuditQueue(file, read, note));
  EXPECT_EQ(read, (std::vector<AuditEntry>{a, b}));
  EXPECT_EQ(note, "");
  WriteText(file, "{\"version\": 1, \"entries\": [{\"key\": \"\"}]}");
  ASSERT_TRUE(ReadAuditQueue(file, read, note));
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(fs::exists(fs::path(file) += ".damaged"));
  EXPECT_NE(note.find("could not be read"), std::string::npos) << note;
  EXPECT_NE(note.find("have not reached the results store"), std::string::npos) << note;
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Given in pieces that cut the 64-byte blocks anywhere, the digest is the same.
  const std::string million(1000000, 'a');
  Sha256 pieces;
  for (std::size_t at = 0; at < million.size(); at += 777) pieces.Update(std::string_view(million).substr(at, 777));
  EXPECT_EQ(pieces.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  test::TempFolder folder;
  WriteText(folder.path() / "a", million);
  std::string hex;
  ASSERT_TRUE(Sha256OfFile(folder.path() / "a", hex));
  EXPECT_EQ(hex, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_FALSE(Sha256OfFile(folder.path(), hex));  // a folder
}

TEST(ResultsCsv, ReadsBackWhatItWrote) {
  SequenceResults results;
  ResultRow row;
  row.name = "River, \"7\"";
  row.role = CalibrationRole::Check;
  row.position = 5;
  row.injections = 3;
  row.meanHeight = 120.25;
  row.concentration = 1.0000000000000002e-4;
  row.sd = row.rsdPercent = row.low = row.high = std::nan("");
  row.recoveryPercent = 98.5;
  row.flags = "recovery_fail;carry_over";
  ResultRow formula = row;  // written with the spreadsheet's guard, read back as typed
  formula.name = "=HYPERLINK(\"http://x\",\"y\")";
  results.rows = {row, row, formula};
  std::vector<ResultRow> read;
  std::string error;
  ASSERT_TRUE(ParseResultsCsv(ResultsCsv(results), read, error)) << error;
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(ResultCsvRecord(read[1]), ResultCsvRecord(row));
  EXPECT_EQ(read[2].name, formula.name);
  EXPECT_EQ(read[0].concentration, row.concentration);
  EXPECT_TRUE(std::isnan(read[0].sd));
  const std::string header = std::string(kResultsHeader) + "\r\n";
  struct Bad {
    std::string text;
    const char* error;
  };
  for (const Bad& b :
       {Bad{"", "The file is empty; its first line must be "}, Bad{"name,role\r\n", "Line 1: the header must be"},
        Bad{header + "A,sample,1,3\r\n", "Line 2: 12 fields expected, 4 found"},
        Bad{header + "A,solvent,1,3,,,,,,,,\r\n", "Line 2: the role 'solvent'"},
        Bad{header + "A,sample,1,3,12x,,,,,,,\r\n", "Line 2: field 5 '12x' is not a number"}}) {
    std::vector<ResultRow> rows = {row};
    EXPECT_FALSE(ParseResultsCsv(b.text, rows, error));
    EXPECT_TRUE(error.starts_with(b.error)) << error;
    EXPECT_EQ(rows.size(), 1u);
  }
}

class SequenceRecordTest : public ::testing::Test {
 protected:
  RecordContext context{{"fia-1", "", ""}, {"jdoe", "Jane Doe"}, {1798761600, 60}, {1798765200, 60}};
  test::TempFolder folder;
};

TEST_F(SequenceRecordTest, TheKeyFollowsTheRunsAndNothingElse) {
  const fs::path a = folder.path() / "a";
  test::WriteSequenceFolder(a, test::DailyRows(1.0));
  const RecordBuild<SequenceRecord> first = BuildSequenceRecord(a, context);
  ASSERT_TRUE(first) << first.error;
  EXPECT_EQ(first.record.key.size(), 64u);
  ASSERT_EQ(first.record.results.size(), 6u);
  EXPECT_EQ(first.record.results[3].knownConcentration, 1e-3);
  EXPECT_TRUE(std::isnan(first.record.results[5].knownConcentration));
  ASSERT_TRUE(first.record.calibration);
  EXPECT_TRUE(first.record.calibration->ok);
  EXPECT_NEAR(first.record.calibration->slopePercent, 100, 0.5);
  EXPECT_EQ(first.record.calibration->time, context.ended);
  // The folder copied elsewhere, and another operator: the same sequence.
  fs::copy(a, folder.path() / "copy", fs::copy_options::recursive);
  RecordContext other = context;
  other.person = {"asmith", "Alan Smith"};
  const RecordBuild<SequenceRecord> copy = BuildSequenceRecord(folder.path() / "copy", other);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.record.key, first.record.key);
  EXPECT_EQ(copy.record.name, "copy");
  // One run measured again: another sequence.
  test::WriteFolderRun(a / "03-Std 2.wvd", 50.0, 2, "Nitrate");
  const RecordBuild<SequenceRecord> changed = BuildSequenceRecord(a, context);
  ASSERT_TRUE(changed);
  EXPECT_NE(changed.record.key, first.record.key);
}

TEST_F(SequenceRecordTest, WithoutTheSequencesCopyTheCalibrationGivesTheConcentrations) {
  const fs::path a = folder.path() / "older";
  test::WriteSequenceFolder(a, test::DailyRows(1.0));
  fs::remove(a / kSequenceCopyName);
  const RecordBuild<SequenceRecord> built = BuildSequenceRecord(a, context);
  ASSERT_TRUE(built) << built.error;
  EXPECT_EQ(built.record.results[1].knownConcentration, 1e-5);
  EXPECT_EQ(built.record.results[4].knownConcentration, 1e-4);
  EXPECT_EQ(built.record.runs[4].file, "05-Check 1e-4.wvd");
}

TEST_F(SequenceRecordTest, AFolderThatCannotBeReadIsRefusedByName) {
  const fs::path a = folder.path() / "broken";
  test::WriteSequenceFolder(a, test::DailyRows(1.0));
  fs::remove(a / "02-Std 1.wvd");
  RecordBuild<SequenceRecord> built = BuildSequenceRecord(a, context);
  EXPECT_FALSE(built);
  EXPECT_NE(built.error.find("02-Std 1.wvd"), std::string::npos) << built.error;
  fs::remove(a / kResultsCsvName);
  built = BuildSequenceRecord(a, context);
  EXPECT_FALSE(built);
  EXPECT_NE(built.error.find("results.csv"), std::string::npos) << built.error;
}

TEST_F(SequenceRecordTest, AnOlderFoldersTimesComeFromItsFiles) {
  const fs::path a = folder.path() / "old";
  test::WriteSequenceFolder(a, test::DailyRows(1.0));
  const auto set = [](const fs::path& file, std::int64_t when) {
    fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(when))));
  };
  set(a / "01-Carrier.wvd", 1798761700);
  set(a / kResultsCsvName, 1798769000);
  const RecordContext c = ContextOfFolder(a, ThisInstrument("drv.so", "Meter OK"), ThisOperator());
  EXPECT_EQ(c.ended.utc, 1798769000);
  EXPECT_EQ(c.started.utc, 1798761700 - 8);  // the first run lasted 7.9 s
  EXPECT_EQ(c.instrument.driverFile, "drv.so");
  EXPECT_FALSE(c.instrument.host.empty());
  EXPECT_FALSE(c.person.account.empty());
}

}  // namespace
}  // namespace marvane
