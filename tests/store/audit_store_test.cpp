// The results store's audit trail, the same cases on SQLite and on a real PostgreSQL
// server: entries chained and checked whole; an entry edited, deleted, moved, or cut off
// at the end behind the store's back named by the check; every change refused by the
// store itself; two writers at once that never fork the chain; entries that wait in the
// queue while the store does not answer and go in once; the store of an older program
// brought up to the trail; and the lab's roles of docs/STORE.md, run as written.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "records/record_versions.h"
#include "results/audit_queue.h"
#include "results/audit_recorder.h"
#include "results/schema.h"
#include "results/sequence_record.h"
#include "results/store_queue.h"
#include "sequence_folder.h"
#include "store/open_store.h"
#include "store_rig.h"

namespace marvane {
namespace {

using test::Engine;
using test::StoreRig;

class AuditStoreTest : public StoreRig {
 protected:
  // An entry as the program's trail records it.
  AuditEntry Entry(int n, std::string reason = "new batch") const {
    AuditEntry e =
        AuditChange(AuditAction::Modified, AuditObject::Method, "/lab/merkon.ini", "method \"Nitrate\" period",
                    std::to_string(n), std::to_string(n + 1), std::move(reason));
    StampAuditEntry(e, AuditAuthor{"jdoe", "Jane Doe"}, StoreTime{clock.now.utc + n, 60});
    return e;
  }
  std::vector<AuditEntry> Entries(int from, int to) const {
    std::vector<AuditEntry> out;
    for (int n = from; n <= to; ++n) out.push_back(Entry(n));
    return out;
  }
  AuditVerdict Verdict(ResultsStore& store) {
    const StoreAnswer<AuditVerdict> verdict = VerifyAuditTrail(store);
    EXPECT_TRUE(verdict) << verdict.outcome.error;
    return verdict.value;
  }
  // SQL run behind the store's back, as someone with the database's keys would: on
  // SQLite with its triggers dropped, on PostgreSQL as the superuser with triggers off.
  void Behind(const std::string& sql) {
    if (GetParam() == Engine::Sqlite) {
      for (const char* trigger :
           {"audit_trail_chain", "audit_trail_head", "audit_trail_no_update", "audit_trail_no_delete",
            "audit_head_follows", "audit_head_no_insert", "audit_head_no_delete"})
        Exec(std::string("DROP TRIGGER IF EXISTS ") + trigger);
      Exec(sql);
    } else {
      Exec("SET session_replication_role = replica; " + sql);
    }
  }
  StoreOpener Opener() {
    return [this] {
      ConnectionOpen c = Connect();
      if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
      return ResultsStore::Open(std::move(c.connection), clock);
    };
  }
};

TEST_P(AuditStoreTest, EntriesAreNumberedWithoutAGapAndChainedWhole) {
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_TRUE(Verdict(*store).whole());  // an empty trail
  const AuditWrite first = store->AppendAudit(Entries(1, 3));
  ASSERT_TRUE(first) << first.error;
  EXPECT_EQ(first.written, 3);
  ASSERT_EQ(first.entries.size(), 3u);
  const StoreAnswer<AuditHead> head = store->ReadAuditHead();
  ASSERT_TRUE(head) << head.outcome.error;
  EXPECT_EQ(head.value.seq, 3);
  EXPECT_EQ(head.value.hash, first.entries[2].hash);
  const StoreAnswer<std::vector<AuditEntry>> read = store->AuditEntries();
  ASSERT_TRUE(read) << read.outcome.error;
  ASSERT_EQ(read.value.size(), 3u);
  std::string previous(kAuditGenesisHash);
  for (std::size_t i = 0; i < 3; ++i) {
    const AuditEntry& e = read.value[i];
    EXPECT_EQ(e.seq, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(e.previousHash, previous);
    // The stored hash is the documented one (on PostgreSQL its trigger made it).
    EXPECT_EQ(e.hash, AuditEntryHash(e, previous));
    AuditEntry sent = Entry(static_cast<int>(i + 1));
    sent.key = e.key;
    sent.seq = e.seq;
    sent.previousHash = e.previousHash;
    sent.hash = e.hash;
    EXPECT_EQ(e, sent);
    previous = e.hash;
  }
  // Sent again, nothing doubles; a new one follows on.
  std::vector<AuditEntry> again = read.value;
  again.push_back(Entry(4));
  const AuditWrite second = store->AppendAudit(again);
  ASSERT_TRUE(second) << second.error;
  EXPECT_EQ(second.written, 1);
  EXPECT_EQ(second.alreadyStored, 3);
  EXPECT_EQ(second.entries[0].seq, 4);
  const AuditVerdict verdict = Verdict(*store);
  EXPECT_TRUE(verdict.whole()) << verdict.message;
  EXPECT_EQ(verdict.entries, 4);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail"), 4);
}

struct Tamper {
  const char* name;
  const char* sql;
  AuditFault fault;
  std::int64_t entry;
};

const Tamper kTampers[] = {
    {"Edited", "UPDATE audit_trail SET new_value = '9' WHERE seq = 3", AuditFault::Edited, 3},
    {"Deleted", "DELETE FROM audit_trail WHERE seq = 3", AuditFault::Deleted, 3},
    {"Reordered",
     "UPDATE audit_trail SET seq = -2 WHERE seq = 2; UPDATE audit_trail SET seq = 2 WHERE seq = 3;"
     " UPDATE audit_trail SET seq = 3 WHERE seq = -2",
     AuditFault::Reordered, 2},
    {"CutOffAtTheEnd", "DELETE FROM audit_trail WHERE seq > 4", AuditFault::MissingAtEnd, 5},
};

TEST_P(AuditStoreTest, AnEntryChangedBehindTheStoresBackIsNamed) {
  for (const Tamper& t : kTampers) {
    SCOPED_TRACE(t.name);
    // A store of its own for each case.
    if (GetParam() == Engine::Sqlite) {
      std::filesystem::remove(folder.path() / "results.sqlite");
      std::filesystem::remove(folder.path() / "results.sqlite-wal");
      std::filesystem::remove(folder.path() / "results.sqlite-shm");
    } else {
      Exec(
          "DROP TABLE IF EXISTS audit_trail, audit_head, meta, checks, results, runs, calibrations, sequences,"
          " instruments, chart_limits, signatures, superseded CASCADE");
      Exec(
          "DROP FUNCTION IF EXISTS marvane_audit_text, marvane_audit_chain, marvane_audit_head,"
          " marvane_audit_refuse, marvane_audit_head_follows CASCADE");
    }
    {
      auto store = Open();
      ASSERT_TRUE(store);
      ASSERT_TRUE(store->AppendAudit(Entries(1, 6)));
      ASSERT_TRUE(Verdict(*store).whole());
    }
    Behind(t.sql);
    auto store = Open();
    ASSERT_TRUE(store);
    const AuditVerdict verdict = Verdict(*store);
    EXPECT_EQ(verdict.fault, t.fault) << verdict.message;
    EXPECT_EQ(verdict.entry, t.entry) << verdict.message;
  }
}

TEST_P(AuditStoreTest, TheStoreItselfRefusesEveryChangeOfTheTrail) {
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->AppendAudit(Entries(1, 3)));
  std::vector<std::string> changes = {"UPDATE audit_trail SET reason = 'none' WHERE seq = 2",
                                      "DELETE FROM audit_trail WHERE seq = 3",
                                      "DELETE FROM audit_trail",
                                      "UPDATE audit_head SET seq = 2",
                                      "DELETE FROM audit_head",
                                      "INSERT INTO audit_head (id, seq, hash) VALUES (2, 0, 'x')"};
  if (GetParam() == Engine::Postgres) changes.push_back("TRUNCATE audit_trail");
  for (const std::string& change : changes) {
    const SqlOutcome refused = store->Connection().Execute(change);
    EXPECT_FALSE(refused) << change;
    EXPECT_FALSE(refused.unreachable) << change;
    EXPECT_NE(refused.error.find("audit trail"), std::string::npos) << change << ": " << refused.error;
  }
  // An entry that does not follow the head is refused on SQLite; on PostgreSQL the
  // trigger numbers and chains whatever comes, so that the chain stays whole.
  const SqlOutcome forged = store->Connection().Execute(
      "INSERT INTO audit_trail (seq, entry_key, prev_hash, hash, time_utc, time_offset, account, author_name,"
      " author_role, software_version, action, object, file, item, reason) VALUES (9, 'forged', 'x', 'y', 0, 0,"
      " 'root', 'Root', 'operator', '1.0.0', 'created', 'file', '', '', '')");
  if (GetParam() == Engine::Sqlite) {
    EXPECT_FALSE(forged);
    EXPECT_NE(forged.error.find("must follow the head"), std::string::npos) << forged.error;
  } else {
    EXPECT_TRUE(forged) << forged.error;
    EXPECT_EQ(Scalar("SELECT seq FROM audit_trail WHERE entry_key = 'forged'"), 4);
  }
  const AuditVerdict verdict = Verdict(*store);
  EXPECT_TRUE(verdict.whole()) << verdict.message;
  EXPECT_EQ(verdict.entries, GetParam() == Engine::Sqlite ? 3 : 4);
}

// Two programs appending at once, an entry a transaction: every entry once, numbered
// without a gap, one chain.
TEST_P(AuditStoreTest, TwoWritersAtOnceNeverForkTheChain) {
  ASSERT_TRUE(Open());
  const auto write = [&](int from, std::vector<std::string>& errors) {
    ConnectionOpen c = Connect(10000);
    ASSERT_TRUE(c) << c.error;
    StoreOpenResult opened = ResultsStore::Open(std::move(c.connection), clock);
    ASSERT_TRUE(opened) << opened.error;
    for (int n = from; n < from + 40; ++n) {
      const AuditEntry e = Entry(n);
      AuditWrite w = opened.store->AppendAudit(std::span(&e, 1));
      // A writer that lost a race for the file's lock tries again, as the queue would.
      for (int retry = 0; !w && w.unreachable && retry < 20; ++retry) w = opened.store->AppendAudit(std::span(&e, 1));
      if (!w) errors.push_back(w.error);
    }
  };
  std::vector<std::string> a, b;
  std::thread first(write, 1, std::ref(a));
  std::thread second(write, 1001, std::ref(b));
  first.join();
  second.join();
  EXPECT_TRUE(a.empty()) << a.front();
  EXPECT_TRUE(b.empty()) << b.front();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail"), 80);
  EXPECT_EQ(Scalar("SELECT MAX(seq) FROM audit_trail"), 80);
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT prev_hash) FROM audit_trail"), 80);
  auto store = Open();
  ASSERT_TRUE(store);
  const AuditVerdict verdict = Verdict(*store);
  EXPECT_TRUE(verdict.whole()) << verdict.message;
}

// Entries recorded while the store does not answer wait in the queue and go in once it
// does; sent again (the program killed after the store took them, before the queue was
// written), they are not doubled.
TEST_P(AuditStoreTest, EntriesWaitInTheQueueWhileTheStoreIsAwayAndGoInOnce) {
  ASSERT_TRUE(Open());
  const auto queue = folder.path() / "state" / kAuditQueueFile;
  std::string note;
  ASSERT_TRUE(QueueAuditEntries(queue, Entries(1, 2), note));
  GoAway();
  ASSERT_TRUE(QueueAuditEntries(queue, Entries(3, 3), note));
  const AuditDelivery away = DeliverAuditQueue(queue, Opener());
  EXPECT_EQ(away.kept, 3);
  EXPECT_TRUE(away.unreachable);
  EXPECT_TRUE(away.message.starts_with("The results store does not answer: ")) << away.message;
  EXPECT_TRUE(away.message.ends_with("the audit trail's entries are kept and will be sent when it answers"))
      << away.message;
  ComeBack();
  std::vector<AuditEntry> waiting;
  ASSERT_TRUE(ReadAuditQueue(queue, waiting, note));
  ASSERT_EQ(waiting.size(), 3u);
  {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->AppendAudit(std::span(waiting).first(1)));  // went in, the queue not written since
  }
  const AuditDelivery back = DeliverAuditQueue(queue, Opener());
  EXPECT_EQ(back.written, 2) << back.message;
  EXPECT_EQ(back.alreadyStored, 1);
  EXPECT_EQ(back.kept, 0);
  EXPECT_EQ(back.message, "");
  ASSERT_TRUE(ReadAuditQueue(queue, waiting, note));
  EXPECT_TRUE(waiting.empty());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail"), 3);
  // The order they were recorded in is the chain's.
  auto store = Open();
  ASSERT_TRUE(store);
  const auto read = store->AuditEntries();
  ASSERT_EQ(read.value.size(), 3u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read.value[static_cast<std::size_t>(n)].oldValue, std::to_string(n + 1));
}

// The program's trail sends from a thread of its own, what an earlier run left at its
// start; with no store it tells once and keeps everything.
TEST_P(AuditStoreTest, TheProgramsTrailSendsInTheBackgroundAndTellsOnceWhatItCannot) {
  ASSERT_TRUE(Open());
  const auto queue = folder.path() / "state" / kAuditQueueFile;
  std::vector<std::string> told;
  std::mutex tellings;
  {
    StoreAuditTrail::Options options;
    options.queueFile = queue;
    options.clock = &clock;
    options.author = AuditAuthor{"jdoe", "Jane Doe"};
    options.background = true;
    options.open = [] { return StoreOpenResult{nullptr, true, false, "connection refused"}; };
    options.told = [&](const std::string& message) {
      std::lock_guard lock(tellings);
      told.push_back(message);
    };
    StoreAuditTrail trail(options);
    for (int n = 1; n <= 3; ++n) {
      const AuditEntry recorded = trail.Record(AuditChange(AuditAction::Started, AuditObject::Run, "", "run"));
      EXPECT_EQ(recorded.account, "jdoe");
      EXPECT_EQ(recorded.time, clock.now);
    }
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(tellings);
        if (!told.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], AuditNoAnswerMessage("connection refused"));
  std::vector<AuditEntry> waiting;
  std::string note;
  ASSERT_TRUE(ReadAuditQueue(queue, waiting, note));
  EXPECT_EQ(waiting.size(), 3u);

  StoreAuditTrail::Options options;
  options.queueFile = queue;
  options.clock = &clock;
  options.background = true;
  options.open = Opener();
  StoreAuditTrail trail(options);
  // What the earlier trail left goes at the start, before any entry is recorded.
  for (int i = 0; i < 500 && Scalar("SELECT COUNT(*) FROM audit_trail") < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail"), 3);
  trail.Record(AuditChange(AuditAction::Stopped, AuditObject::Run, "", "run"));
  for (int i = 0; i < 500 && Scalar("SELECT COUNT(*) FROM audit_trail") < 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM audit_trail"), 4);
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(ReadAuditQueue(queue, waiting, note));
    if (waiting.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting.empty());
}

// A sequence written to the store carries its "sent" entry in the same transaction, and a
// second sending, which writes nothing, none; the sequence's entries are those of its
// folder and its sequence file.
TEST_P(AuditStoreTest, ASequenceSentGetsItsEntryOnceAndItsEntriesAreThoseOfItsFolder) {
  const auto path = folder.path() / "river";
  test::WriteSequenceFolder(path, test::DailyRows(1.0, {"River-7"}));
  RecordContext context;
  context.instrument = InstrumentInfo{"fia-1", "", ""};
  context.person = OperatorInfo{"jdoe", "Jane Doe"};
  context.started = context.ended = clock.now;
  const QueueItem item{QueueItem::Kind::SequenceFolder, path.string(), context, {}};
  const AuditSender sender{AuditAuthor{"asmith", "Ann Smith"}, &clock};
  const auto queue = folder.path() / "state" / kStoreQueueFile;
  EXPECT_EQ(DeliverToStore(std::span(&item, 1), queue, Opener(), &sender).report.written, 1);
  EXPECT_EQ(DeliverToStore(std::span(&item, 1), queue, Opener(), &sender).report.alreadyStored, 1);
  auto store = Open();
  ASSERT_TRUE(store);
  AuditEntry edit =
      AuditChange(AuditAction::Modified, AuditObject::SequenceTable, path.string() + ".csv", "row 1 name", "A", "B");
  AuditEntry run = AuditChange(AuditAction::Created, AuditObject::File, (path / "01-A.wvd").string(), "data file");
  AuditEntry elsewhere = AuditChange(AuditAction::Created, AuditObject::File, path.string() + "-old/01-A.wvd", "");
  for (AuditEntry* e : {&edit, &run, &elsewhere}) StampAuditEntry(*e, AuditAuthor{"jdoe", ""}, clock.now);
  ASSERT_TRUE(store->AppendAudit(std::vector<AuditEntry>{edit, run, elsewhere}));
  const auto all = store->AuditEntries();
  ASSERT_EQ(all.value.size(), 4u);
  EXPECT_EQ(all.value[0].action, AuditAction::Sent);
  EXPECT_EQ(all.value[0].account, "asmith");
  EXPECT_EQ(all.value[0].file, path.string());
  const RecordBuild<SequenceRecord> record = BuildSequenceRecord(path, context);
  ASSERT_TRUE(record);
  EXPECT_EQ(all.value[0].newValue, record.record.key);
  const auto ofSequence = AuditEntriesOfSequence(*store, record.record.key);
  ASSERT_TRUE(ofSequence) << ofSequence.outcome.error;
  std::vector<std::string> items;
  for (const AuditEntry& e : ofSequence.value) items.push_back(e.item);
  EXPECT_EQ(items, (std::vector<std::string>{all.value[0].item, "row 1 name", "data file"}));
  EXPECT_FALSE(AuditEntriesOfSequence(*store, "no such key"));
  // The trail as the tool filters it: by time and by a part of the object.
  AuditFilter filter;
  filter.text = "ROW 1";
  EXPECT_EQ(store->AuditEntries(filter).value.size(), 1u);
  filter = {};
  filter.fromUtc = clock.now.utc + 1;
  EXPECT_TRUE(store->AuditEntries(filter).value.empty());
}

// A store an older program made (schema version 1) is brought up to the trail at open.
TEST_P(AuditStoreTest, AStoreOfTheVersionBeforeGetsItsTrail) {
  {
    ConnectionOpen c = Connect();
    ASSERT_TRUE(c) << c.error;
    ASSERT_TRUE(c.connection->Execute("CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    for (const std::string& statement : SchemaMigration(1, c.connection->Dialect()))
      ASSERT_TRUE(c.connection->Execute(statement)) << statement;
    ASSERT_TRUE(c.connection->Execute("INSERT INTO meta (name, value) VALUES ('schema_version', '1')"));
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM meta WHERE value = '1'"), 1);
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(Scalar("SELECT CAST(value AS INTEGER) FROM meta WHERE name = 'schema_version'"), kStoreSchemaVersion);
  EXPECT_EQ(Scalar("SELECT seq FROM audit_head"), 0);
  ASSERT_TRUE(store->AppendAudit(Entries(1, 1)));
  EXPECT_TRUE(Verdict(*store).whole());
}

INSTANTIATE_TEST_SUITE_P(Engines, AuditStoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         test::EngineName);

// The fenced ```sql blocks of docs/STORE.md, in their order, each as its statements (as
// psql sends them: one at a time, CREATE DATABASE outside a transaction).
std::vector<std::vector<std::string>> DocumentedSql() {
  std::ifstream in(std::string(MARVANE_DOCS_FOLDER) + "/STORE.md");
  std::vector<std::vector<std::string>> blocks;
  std::string line;
  std::string statement;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```sql") {
      inside = true;
      blocks.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside && !line.starts_with("--") && !line.empty()) {
      statement += (statement.empty() ? "" : " ") + line;
      if (line.ends_with(';')) {
        blocks.back().push_back(statement);
        statement.clear();
      }
    }
  }
  return blocks;
}

// The shared store set up with exactly the statements docs/STORE.md gives: the lab's roles
// add audit entries and read them, and cannot change, delete or re-head the trail, nor
// switch its triggers off; the chain they add to stays whole.
class DocumentedRoles : public AuditStoreTest {};

TEST_P(DocumentedRoles, TheLabsRolesAddEntriesAndCannotChangeTheTrail) {
  const std::vector<std::vector<std::string>> blocks = DocumentedSql();
  ASSERT_GE(blocks.size(), 2u) << "docs/STORE.md has lost its SQL";
  const auto as = [&](const std::string& user, const std::string& database, const std::vector<std::string>& sql) {
    ConnectionOpen c = OpenPostgresConnection(server_->Conninfo(database, user));
    ASSERT_TRUE(c) << c.error;
    for (const std::string& statement : sql) {
      const SqlOutcome done = c.connection->Execute(statement);
      ASSERT_TRUE(done) << user << ": " << done.error << "\n" << statement;
    }
  };
  const auto open = [&](const std::string& user) {
    ConnectionOpen c = OpenPostgresConnection(server_->Conninfo("results", user));
    if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
    return ResultsStore::Open(std::move(c.connection), clock);
  };
  // The superuser's block, then the owner makes the tables (marvane-tool store send), then
  // the owner's blocks.
  as("marvane", "postgres", blocks[0]);
  ASSERT_TRUE(open("marvane_owner"));
  for (std::size_t i = 1; i < blocks.size(); ++i) as("marvane_owner", "results", blocks[i]);
  StoreOpenResult lab = open("fia1");
  ASSERT_TRUE(lab) << lab.error;
  const AuditWrite written = lab.store->AppendAudit(Entries(1, 3));
  ASSERT_TRUE(written) << written.error;
  EXPECT_EQ(written.entries.back().seq, 3);
  StoreOpenResult other = open("fia2");
  ASSERT_TRUE(other) << other.error;
  ASSERT_TRUE(other.store->AppendAudit(Entries(4, 4)));
  // A signing goes in with its index row in signatures, which the roles cannot change.
  AuditEntry signing = AuditChange(AuditAction::Signed, AuditObject::File, "/lab/monday/results.animl",
                                   SigningItem(1, SignatureMeaning::MeasuredBy, 1));
  StampAuditEntry(signing, AuditAuthor{"fia1", "Ann Analyst"}, clock.now);
  const AuditWrite signed_ = lab.store->AppendAudit(std::vector<AuditEntry>{signing});
  ASSERT_TRUE(signed_) << signed_.error;
  EXPECT_EQ(lab.store->Signatures("/lab/monday", 1).value.size(), 1u);
  for (const char* change :
       {"UPDATE signatures SET meaning = 'Approved by'", "DELETE FROM signatures", "TRUNCATE signatures",
        "UPDATE audit_trail SET reason = ''", "DELETE FROM audit_trail", "TRUNCATE audit_trail",
        "UPDATE audit_head SET seq = 0", "INSERT INTO audit_head (id, seq, hash) VALUES (1, 0, '')",
        "ALTER TABLE audit_trail DISABLE TRIGGER USER", "DROP TRIGGER audit_trail_chain ON audit_trail"}) {
    const SqlOutcome refused = lab.store->Connection().Execute(change);
    EXPECT_FALSE(refused) << change;
    EXPECT_TRUE(refused.error.find("permission denied") != std::string::npos ||
                refused.error.find("must be owner") != std::string::npos)
        << change << ": " << refused.error;
  }
  const AuditVerdict verdict = Verdict(*lab.store);
  EXPECT_TRUE(verdict.whole()) << verdict.message;
  EXPECT_EQ(verdict.entries, 5);
  // The owner, too, meets the trail's own refusal.
  StoreOpenResult owner = open("marvane_owner");
  ASSERT_TRUE(owner);
  const SqlOutcome refused = owner.store->Connection().Execute("DELETE FROM audit_trail WHERE seq = 5");
  EXPECT_NE(refused.error.find("the audit trail is append-only"), std::string::npos) << refused.error;
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentedRoles, ::testing::Values(Engine::Postgres), test::EngineName);

}  // namespace
}  // namespace marvane
