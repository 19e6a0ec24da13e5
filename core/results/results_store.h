#pragma once
// The results store: every finished sequence and every saved calibration, written in one
// transaction each, and the queries the results window, the control charts and
// marvane-tool ask. The rules live here once, over the SqlConnection port; the engines
// (store/) only carry the statements to SQLite or PostgreSQL.
//
// A record is written at most once: its stable key (SequenceRecord::key,
// CalibrationRecord::key) is unique in the store, so sending it again, from this program
// or from another at the same moment, finds it there and writes nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audit/audit_chain.h"
#include "audit/audit_entry.h"
#include "results/results_record.h"
#include "results/sql_connection.h"
#include "results/store_time.h"

namespace marvane {

class ResultsStore;

struct StoreOpenResult {
  std::unique_ptr<ResultsStore> store;  // null when it could not be opened
  bool unreachable = false;             // the store did not answer; try again later
  bool newerSchema = false;             // a newer program's store: refused, never written
  std::string error;                    // for the operator
  explicit operator bool() const { return store != nullptr; }
};

enum class WriteStatus { Written, AlreadyStored, Failed };

struct StoreWrite {
  WriteStatus status = WriteStatus::Failed;
  bool unreachable = false;  // with Failed: the store did not answer or was busy
  std::string error;
  explicit operator bool() const { return status != WriteStatus::Failed; }
};

// Which results a query takes: each filter left empty takes all.
struct ResultFilter {
  std::optional<std::int64_t> fromUtc;  // the results' time at or after
  std::optional<std::int64_t> toUtc;    // at or before
  std::string name;                     // a part of the name, ASCII letters in either case
  std::optional<CalibrationRole> role;
  std::string flag;        // one flag word the row carries (no_peaks, recovery_fail, ...)
  std::string instrument;  // the host name, exactly
  // Only the results of these ids (StoredResult::id) when given; an empty list takes none.
  std::optional<std::vector<std::int64_t>> ids;
};

enum class ResultColumn { Time, Name, Role, Concentration, Flags, SequenceName, Instrument };

struct ResultOrder {
  ResultColumn column = ResultColumn::Time;
  bool descending = false;
};

// One result as the window lists it.
struct StoredResult {
  std::int64_t id = 0;  // the result's row in the store
  ResultRecord record;
  StoreTime time;
  std::string sequence;  // the sequence's name
  std::string sequenceKey;
  std::string folder;   // the sequence's folder when it was recorded
  std::string runFile;  // the row's data file in it
  std::string instrument;
};

// One point of a check standard's control chart.
struct CheckPoint {
  std::int64_t resultId = 0;  // its result (StoredResult::id)
  StoreTime time;
  std::int64_t run = 0;  // the sequence it was measured in: points of one run share it
  int row = 0;
  std::string sequence;
  double found = 0;            // NaN when it was not found
  double recoveryPercent = 0;  // NaN likewise
};

// A chart's set limits: the centre and the SD of recovery, %.
struct ChartLimitsRecord {
  double centre = 0;
  double sd = 0;
  StoreTime set;
};

// A check standard that has a chart: its name, known concentration and point count.
struct CheckChartEntry {
  std::string name;
  double knownConcentration = 0;
  std::int64_t points = 0;
};

// One calibration in the electrode's history.
struct CalibrationPoint {
  StoreTime time;
  std::string instrument;
  bool ok = false;
  double slopePercent = 0;
  double detectionLimit = 0;
  double baselineMv = 0;
  std::string unit;
};

// Which entries of the audit trail a query takes: each filter left empty takes all.
struct AuditFilter {
  std::optional<std::int64_t> fromUtc;  // the entries' time at or after
  std::optional<std::int64_t> toUtc;    // at or before
  // A part of the object, the file or the item ("method", "river.csv", "row 3"), ASCII
  // letters in either case.
  std::string text;
  // The entries of a sequence measured into this folder: of the folder, of the files in
  // it and of its sequence file beside it (FOLDER.csv).
  std::string folder;
};

// What an append to the audit trail did.
struct AuditWrite {
  bool ok = false;
  bool unreachable = false;  // with !ok: the store did not answer or was busy
  std::string error;
  int written = 0;
  int alreadyStored = 0;            // entries whose key the trail held: left as they were
  std::vector<AuditEntry> entries;  // those written, with their numbers and hashes
  explicit operator bool() const { return ok; }
};

// A signing of a record as the store keeps it, from the signing's audit entry (its item
// SigningItem, records/record_versions.h): a version of a sequence's results, or of
// another signed document, marked signed.
struct StoredSignature {
  std::string record;   // the sequence's folder, or the document itself (RecordOfDocument)
  int version = 1;      // of the record's results
  int number = 0;       // the signature's place in the document, from 1
  std::string meaning;  // "Measured by", ...
  std::string printedName;
  std::string account;  // the account it was signed under
  StoreTime time;
  std::string reason;
  std::string document;        // the document signed, as it was named then
  std::string documentSha256;  // of the document as signed; empty where it was not read back
  std::int64_t auditSeq = 0;   // the signing's entry in the audit trail
  AuditHead head;              // the trail's head it was signed at: the entry before the signing's
  friend bool operator==(const StoredSignature&, const StoredSignature&) = default;
};

template <typename T>
struct StoreAnswer {
  SqlOutcome outcome;
  T value{};
  explicit operator bool() const { return outcome.ok; }
};

class ResultsStore {
 public:
  // Takes the connection and brings its schema up to this program's version (or refuses a
  // newer one). clock stamps what is written; it must outlive the store.
  static StoreOpenResult Open(std::unique_ptr<SqlConnection> connection, const StoreClock& clock);
  ~ResultsStore();

  SqlConnection& Connection() { return *connection_; }
  std::string Describe() const { return connection_->Describe(); }

  // Writes the record and, in the same transaction, the audit entries that say so (none
  // are written when the store held the record already).
  StoreWrite WriteSequence(const SequenceRecord& record, std::span<const AuditEntry> audit = {});
  StoreWrite WriteCalibration(const CalibrationFileRecord& record, std::span<const AuditEntry> audit = {});

  // The audit trail (results/audit_store.cpp). AppendAudit adds entries in one
  // transaction, in their order, each chained to the head; an entry whose key the trail
  // holds is left out, so that sending twice keeps one.
  AuditWrite AppendAudit(std::span<const AuditEntry> entries);
  // The trail's head: the number and hash of its last entry (where a signature stands).
  StoreAnswer<AuditHead> ReadAuditHead();
  // The entries that pass filter, in the order of their numbers.
  StoreAnswer<std::vector<AuditEntry>> AuditEntries(const AuditFilter& filter = {});
  // The signings of record (a sequence's folder, or a signed document), of one version of
  // its results or, with 0, of all, in the order they reached the trail. A signing's audit
  // entry is indexed here as it is appended, in the same transaction.
  StoreAnswer<std::vector<StoredSignature>> Signatures(const std::string& record, int version = 0);

  // The results that pass filter in order, page by page: at most limit from offset.
  StoreAnswer<std::vector<StoredResult>> Results(const ResultFilter& filter, const ResultOrder& order,
                                                 std::int64_t offset, std::int64_t limit);
  StoreAnswer<std::int64_t> CountResults(const ResultFilter& filter);

  // The chart of the check standard name at knownConcentration (within a relative 1e-9):
  // its points in the order measured.
  StoreAnswer<std::vector<CheckPoint>> CheckSeries(const std::string& name, double knownConcentration);
  // Every check standard with a chart, by name and then concentration.
  StoreAnswer<std::vector<CheckChartEntry>> CheckCharts();
  StoreAnswer<std::optional<ChartLimitsRecord>> ChartLimits(const std::string& name, double knownConcentration);
  SqlOutcome SaveChartLimits(const std::string& name, double knownConcentration, double centre, double sd);

  // The host names of the instruments the store knows, in order, each once.
  StoreAnswer<std::vector<std::string>> InstrumentHosts();

  // The calibrations in the order made, of one instrument (host name) or of all.
  StoreAnswer<std::vector<CalibrationPoint>> CalibrationHistory(const std::string& instrument = {});

 private:
  ResultsStore(std::unique_ptr<SqlConnection> connection, const StoreClock& clock);
  // The prepared statement of sql, prepared once per store.
  SqlStatement* Statement(const std::string& sql, SqlOutcome& outcome);
  // " AND SEQUENCE_ID NOT IN (the superseded sequences)" where the store holds any, else
  // nothing: most stores never hold one, and the test would cost every row of a query.
  // Empty also when the store cannot be read (the query then tells it).
  std::string CurrentVersionOnly(std::string_view sequenceId);
  StoreWrite Abandon(const SqlOutcome& outcome, const std::string& what);
  std::optional<std::int64_t> InstrumentId(const InstrumentInfo& instrument, SqlOutcome& outcome);
  SqlOutcome InsertCalibration(const CalibrationRecord& calibration, std::optional<std::int64_t> sequenceId,
                               std::int64_t instrumentId, const OperatorInfo& person, bool& inserted);
  // Chains entry to the head inside the open transaction; stored gets it as written, or
  // nothing when the trail held its key.
  SqlOutcome InsertAudit(const AuditEntry& entry, std::optional<AuditEntry>& stored);
  SqlOutcome InsertAudit(std::span<const AuditEntry> entries);
  // The signing of entry, as appended, into signatures.
  SqlOutcome InsertSignature(const AuditEntry& entry);

  std::unique_ptr<SqlConnection> connection_;
  const StoreClock& clock_;
  std::map<std::string, std::unique_ptr<SqlStatement>> statements_;
};

// The name as the store compares it: ASCII letters in lower case, the rest as it stands.
std::string FoldedName(std::string_view name);

// The audit entries of the sequence whose key is sequenceKey (AuditFilter::folder of its
// folder): what the results document of that sequence carries.
StoreAnswer<std::vector<AuditEntry>> AuditEntriesOfSequence(ResultsStore& store, const std::string& sequenceKey);

// Walks the whole audit trail and its head (VerifyAuditChain); the answer fails only when
// the store cannot be read.
StoreAnswer<AuditVerdict> VerifyAuditTrail(ResultsStore& store);

}  // namespace marvane
