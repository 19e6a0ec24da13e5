// The results store's audit trail: entries appended in a write transaction, each chained
// to the trail's head (audit/audit_chain.h), and read back for the tool, the results
// document and the check of the chain. On SQLite the program chains each entry itself,
// holding the whole file; on PostgreSQL the trigger of the schema chains it again under
// the head's lock, so that what two programs write at once never forks the chain.

#include <algorithm>

#include "records/record_versions.h"
#include "results/results_store.h"

namespace marvane {

namespace {

SqlParam Text(const std::string& text) { return SqlParam(std::string_view(text)); }
SqlParam Value(const std::optional<std::string>& value) {
  return value ? SqlParam(std::string_view(*value)) : SqlParam(nullptr);
}

constexpr const char* kAuditColumns =
    "seq, entry_key, prev_hash, hash, time_utc, time_offset, account, author_name, author_role, software_version,"
    " action, object, file, item, old_value, new_value, reason";

// The entry of a row of kAuditColumns; false when its action or object is no word the
// program writes (a row changed behind the store's back).
bool EntryOf(const SqlStatement& s, AuditEntry& e) {
  e.seq = s.Int(0);
  e.key = s.Text(1);
  e.previousHash = s.Text(2);
  e.hash = s.Text(3);
  e.time = StoreTime{s.Int(4), static_cast<int>(s.Int(5))};
  e.account = s.Text(6);
  e.authorName = s.Text(7);
  e.authorRole = s.Text(8);
  e.version = s.Text(9);
  const std::optional<AuditAction> action = ParseAuditAction(s.Text(10));
  const std::optional<AuditObject> object = ParseAuditObject(s.Text(11));
  e.action = action.value_or(AuditAction::Modified);
  e.object = object.value_or(AuditObject::File);
  e.file = s.Text(12);
  e.item = s.Text(13);
  e.oldValue = s.IsNull(14) ? std::nullopt : std::optional<std::string>(s.Text(14));
  e.newValue = s.IsNull(15) ? std::nullopt : std::optional<std::string>(s.Text(15));
  e.reason = s.Text(16);
  return action && object;
}

// A LIKE pattern of text anywhere, its own % _ and \ taken as they stand.
std::string Contains(std::string_view text, bool anywhere = true) {
  std::string out = anywhere ? "%" : "";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

}  // namespace

SqlOutcome ResultsStore::InsertAudit(const AuditEntry& entry, std::optional<AuditEntry>& stored) {
  stored.reset();
  SqlOutcome outcome;
  SqlStatement* known = Statement("SELECT seq FROM audit_trail WHERE entry_key = ?", outcome);
  if (known == nullptr) return outcome;
  const SqlParam key[] = {Text(entry.key)};
  if (outcome = known->Run(key); !outcome) return outcome;
  const bool held = known->Step();
  while (known->Step()) {
  }
  if (outcome = known->Outcome(); !outcome || held) return outcome;

  SqlStatement* head = Statement("SELECT seq, hash FROM audit_head WHERE id = 1", outcome);
  if (head == nullptr || !(outcome = head->Run({}))) return outcome;
  if (!head->Step()) {
    outcome = head->Outcome();
    return outcome ? SqlOutcome{false, false, "the audit trail has no head"} : outcome;
  }
  AuditEntry chained = entry;
  chained.seq = head->Int(0) + 1;
  chained.previousHash = head->Text(1);
  while (head->Step()) {
  }
  chained.hash = AuditEntryHash(chained, chained.previousHash);

  SqlStatement* insert = Statement(std::string("INSERT INTO audit_trail (") + kAuditColumns +
                                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                       " ON CONFLICT (entry_key) DO NOTHING RETURNING seq, prev_hash, hash",
                                   outcome);
  if (insert == nullptr) return outcome;
  const std::string action = AuditActionName(chained.action);
  const std::string object = AuditObjectName(chained.object);
  const SqlParam params[] = {SqlParam(chained.seq),
                             Text(chained.key),
                             Text(chained.previousHash),
                             Text(chained.hash),
                             SqlParam(chained.time.utc),
                             SqlParam(std::int64_t{chained.time.offsetMinutes}),
                             Text(chained.account),
                             Text(chained.authorName),
                             Text(chained.authorRole),
                             Text(chained.version),
                             Text(action),
                             Text(object),
                             Text(chained.file),
                             Text(chained.item),
                             Value(chained.oldValue),
                             Value(chained.newValue),
                             Text(chained.reason)};
  if (outcome = insert->Run(params); !outcome) return outcome;
  // PostgreSQL's trigger numbers and chains the entry itself (the same way, under the
  // head's lock): what comes back is what the trail holds.
  if (insert->Step()) {
    chained.seq = insert->Int(0);
    chained.previousHash = insert->Text(1);
    chained.hash = insert->Text(2);
    stored = std::move(chained);
  }
  while (insert->Step()) {
  }
  if (outcome = insert->Outcome(); !outcome || !stored) return outcome;
  return stored->action == AuditAction::Signed ? InsertSignature(*stored) : outcome;
}

SqlOutcome ResultsStore::InsertSignature(const AuditEntry& entry) {
  const std::optional<SigningItemParts> parts = ParseSigningItem(entry.item);
  // A signing the program did not word (none of its own) is in the trail alone.
  if (!parts) return {};
  SqlOutcome outcome;
  SqlStatement* insert = Statement(
      "INSERT INTO signatures (audit_seq, record, version, number, meaning, printed_name, account, time_utc,"
      " time_offset, reason, document, document_sha256, head_seq, head_hash)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (audit_seq) DO NOTHING",
      outcome);
  if (insert == nullptr) return outcome;
  constexpr std::string_view kDigest = "SHA-256 ";
  const std::string record = RecordOfDocument(entry.file);
  const std::string meaning = MeaningText(parts->meaning);
  const std::optional<std::string> digest = entry.newValue && entry.newValue->starts_with(kDigest)
                                                ? std::optional<std::string>(entry.newValue->substr(kDigest.size()))
                                                : std::nullopt;
  const SqlParam params[] = {SqlParam(entry.seq),
                             Text(record),
                             SqlParam(std::int64_t{parts->version}),
                             SqlParam(std::int64_t{parts->number}),
                             Text(meaning),
                             Text(entry.authorName),
                             Text(entry.account),
                             SqlParam(entry.time.utc),
                             SqlParam(std::int64_t{entry.time.offsetMinutes}),
                             Text(entry.reason),
                             Text(entry.file),
                             Value(digest),
                             SqlParam(entry.seq - 1),
                             Text(entry.previousHash)};
  return insert->Run(params);
}

SqlOutcome ResultsStore::InsertAudit(std::span<const AuditEntry> entries) {
  for (const AuditEntry& entry : entries) {
    std::optional<AuditEntry> stored;
    if (SqlOutcome outcome = InsertAudit(entry, stored); !outcome) return outcome;
  }
  return {};
}

AuditWrite ResultsStore::AppendAudit(std::span<const AuditEntry> entries) {
  AuditWrite out;
  const auto fail = [&](const SqlOutcome& outcome) {
    connection_->Execute("ROLLBACK");
    AuditWrite failed;
    failed.unreachable = outcome.unreachable;
    failed.error = "The audit trail could not be written to the results store " + Describe() + ": " + outcome.error;
    return failed;
  };
  if (entries.empty()) {
    out.ok = true;
    return out;
  }
  if (SqlOutcome begun = connection_->BeginWrite(); !begun) return fail(begun);
  for (const AuditEntry& entry : entries) {
    std::optional<AuditEntry> stored;
    if (SqlOutcome outcome = InsertAudit(entry, stored); !outcome) return fail(outcome);
    if (stored) {
      ++out.written;
      out.entries.push_back(std::move(*stored));
    } else {
      ++out.alreadyStored;
    }
  }
  if (SqlOutcome done = connection_->Execute("COMMIT"); !done) return fail(done);
  out.ok = true;
  return out;
}

StoreAnswer<AuditHead> ResultsStore::ReadAuditHead() {
  StoreAnswer<AuditHead> answer;
  SqlStatement* s = Statement("SELECT seq, hash FROM audit_head WHERE id = 1", answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run({}))) return answer;
  if (s->Step()) {
    answer.value = AuditHead{s->Int(0), std::string(s->Text(1))};
  } else if (answer.outcome = s->Outcome(); answer.outcome) {
    answer.outcome = SqlOutcome{false, false, "the audit trail has no head"};
  }
  while (s->Step()) {
  }
  return answer;
}

namespace {

struct AuditQuery {
  std::string sql;
  std::vector<std::string> texts;
  std::vector<SqlParam> params;
};

AuditQuery QueryOf(const AuditFilter& filter) {
  AuditQuery q;
  q.texts.reserve(4);
  q.sql = std::string("SELECT ") + kAuditColumns + " FROM audit_trail WHERE 1 = 1";
  if (filter.fromUtc) {
    q.sql += " AND time_utc >= ?";
    q.params.push_back(SqlParam(*filter.fromUtc));
  }
  if (filter.toUtc) {
    q.sql += " AND time_utc <= ?";
    q.params.push_back(SqlParam(*filter.toUtc));
  }
  if (!filter.text.empty()) {
    q.sql +=
        " AND (LOWER(object) LIKE ? ESCAPE '\\' OR LOWER(file) LIKE ? ESCAPE '\\' OR LOWER(item) LIKE ? ESCAPE '\\')";
    q.texts.push_back(Contains(FoldedName(filter.text)));
    for (int i = 0; i < 3; ++i) q.params.push_back(SqlParam(std::string_view(q.texts.back())));
  }
  if (!filter.folder.empty()) {
    std::string folder = filter.folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    q.sql += " AND (file = ? OR file = ? OR file LIKE ? ESCAPE '\\')";
    q.texts.push_back(folder);
    q.params.push_back(SqlParam(std::string_view(q.texts.back())));
    q.texts.push_back(folder + ".csv");
    q.params.push_back(SqlParam(std::string_view(q.texts.back())));
    q.texts.push_back(Contains(folder + "/", false));
    q.params.push_back(SqlParam(std::string_view(q.texts.back())));
  }
  q.sql += " ORDER BY seq";
  return q;
}

}  // namespace

StoreAnswer<std::vector<AuditEntry>> ResultsStore::AuditEntries(const AuditFilter& filter) {
  StoreAnswer<std::vector<AuditEntry>> answer;
  const AuditQuery q = QueryOf(filter);
  SqlStatement* s = Statement(q.sql, answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run(q.params))) return answer;
  while (s->Step()) EntryOf(*s, answer.value.emplace_back());
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::vector<StoredSignature>> ResultsStore::Signatures(const std::string& record, int version) {
  StoreAnswer<std::vector<StoredSignature>> answer;
  SqlStatement* s = Statement(
      "SELECT record, version, number, meaning, printed_name, account, time_utc, time_offset, reason, document,"
      " document_sha256, audit_seq, head_seq, head_hash FROM signatures WHERE record = ? AND (? = 0 OR version = ?)"
      " ORDER BY audit_seq",
      answer.outcome);
  const SqlParam params[] = {Text(record), SqlParam(std::int64_t{version}), SqlParam(std::int64_t{version})};
  if (s == nullptr || !(answer.outcome = s->Run(params))) return answer;
  while (s->Step()) {
    StoredSignature& out = answer.value.emplace_back();
    out.record = s->Text(0);
    out.version = static_cast<int>(s->Int(1));
    out.number = static_cast<int>(s->Int(2));
    out.meaning = s->Text(3);
    out.printedName = s->Text(4);
    out.account = s->Text(5);
    out.time = StoreTime{s->Int(6), static_cast<int>(s->Int(7))};
    out.reason = s->Text(8);
    out.document = s->Text(9);
    out.documentSha256 = s->IsNull(10) ? "" : std::string(s->Text(10));
    out.auditSeq = s->Int(11);
    out.head = AuditHead{s->Int(12), std::string(s->Text(13))};
  }
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::vector<AuditEntry>> AuditEntriesOfSequence(ResultsStore& store, const std::string& sequenceKey) {
  StoreAnswer<std::vector<AuditEntry>> answer;
  std::unique_ptr<SqlStatement> s =
      store.Connection().Prepare("SELECT folder FROM sequences WHERE seq_key = ? ORDER BY version", answer.outcome);
  const SqlParam key[] = {SqlParam(std::string_view(sequenceKey))};
  if (!s || !(answer.outcome = s->Run(key))) return answer;
  if (!s->Step()) {
    if (answer.outcome = s->Outcome(); answer.outcome)
      answer.outcome = SqlOutcome{false, false, "the results store holds no sequence of key " + sequenceKey};
    return answer;
  }
  AuditFilter filter;
  filter.folder = s->Text(0);
  while (s->Step()) {
  }
  return store.AuditEntries(filter);
}

StoreAnswer<AuditVerdict> VerifyAuditTrail(ResultsStore& store) {
  StoreAnswer<AuditVerdict> answer;
  const StoreAnswer<AuditHead> head = store.ReadAuditHead();
  if (!head) {
    answer.outcome = head.outcome;
    return answer;
  }
  // The rows as they stand; one whose action or object is no word of the program's was
  // changed behind the store's back.
  std::vector<AuditEntry> entries;
  std::optional<std::int64_t> unreadable;
  SqlOutcome prepared;
  std::unique_ptr<SqlStatement> s =
      store.Connection().Prepare(std::string("SELECT ") + kAuditColumns + " FROM audit_trail ORDER BY seq", prepared);
  if (!s || !(answer.outcome = s->Run({}))) {
    if (!s) answer.outcome = prepared;
    return answer;
  }
  while (s->Step()) {
    AuditEntry& e = entries.emplace_back();
    if (!EntryOf(*s, e) && !unreadable) unreadable = e.seq;
  }
  if (answer.outcome = s->Outcome(); !answer.outcome) return answer;
  answer.value = VerifyAuditChain(entries, head.value);
  if (unreadable && (answer.value.whole() || answer.value.entry > *unreadable)) {
    answer.value.fault = AuditFault::Edited;
    answer.value.entry = *unreadable;
    answer.value.message = "Entry " + std::to_string(*unreadable) +
                           " of the audit trail was edited: its action or object is no word Marvane writes.";
  }
  return answer;
}

}  // namespace marvane
