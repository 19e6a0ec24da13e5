#include "results/results_store.h"

#include <cmath>
#include <limits>

#include "results/schema.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A real as the store keeps it: NULL where the value does not exist.
SqlParam Real(double value) { return std::isfinite(value) ? SqlParam(value) : SqlParam(nullptr); }
SqlParam Whole(std::int64_t value) { return SqlParam(value); }
SqlParam Text(const std::string& text) { return SqlParam(std::string_view(text)); }

// A LIKE pattern that matches text anywhere, its own % _ and \ taken as they stand.
std::string ContainsPattern(std::string_view text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

const char* kSelectResults =
    "SELECT r.id, r.row_number, r.name, r.role, r.position, r.injections, r.mean_height_mv, r.concentration, r.sd,"
    " r.rsd_percent, r.low, r.high, r.recovery_percent, r.flags, r.known_concentration, r.time_utc, r.time_offset,"
    " s.name, s.seq_key, s.folder, i.host, ru.file"
    " FROM results r JOIN sequences s ON s.id = r.sequence_id JOIN instruments i ON i.id = s.instrument_id"
    " LEFT JOIN runs ru ON ru.sequence_id = r.sequence_id AND ru.row_number = r.row_number";

// A list of ids as one value: a JSON array for SQLite's json_each, an array's text for
// PostgreSQL's CAST AS BIGINT[].
std::string IdListText(const std::vector<std::int64_t>& ids, SqlDialect dialect) {
  std::string text = dialect == SqlDialect::Sqlite ? "[" : "{";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(ids[i]);
  }
  return text + (dialect == SqlDialect::Sqlite ? "]" : "}");
}

// The WHERE clause of filter, from fixed pieces only, and its values in order; current:
// the condition that leaves out superseded versions (CurrentVersionOnly).
std::string WhereOf(const ResultFilter& filter, SqlDialect dialect, const std::string& current,
                    std::vector<std::string>& texts, std::vector<SqlParam>& params) {
  std::string where = " WHERE 1 = 1" + current;
  texts.reserve(5);
  if (filter.fromUtc) {
    where += " AND r.time_utc >= ?";
    params.push_back(Whole(*filter.fromUtc));
  }
  if (filter.toUtc) {
    where += " AND r.time_utc <= ?";
    params.push_back(Whole(*filter.toUtc));
  }
  if (!filter.name.empty()) {
    where += " AND r.name_folded LIKE ? ESCAPE '\\'";
    texts.push_back(ContainsPattern(FoldedName(filter.name)));
    params.push_back(Text(texts.back()));
  }
  if (filter.role) {
    where += " AND r.role = ?";
    params.push_back(SqlParam(std::string_view(RoleName(*filter.role))));
  }
  if (!filter.flag.empty()) {
    where += " AND (';' || r.flags || ';') LIKE ? ESCAPE '\\'";
    texts.push_back(ContainsPattern(";" + filter.flag + ";"));
    params.push_back(Text(texts.back()));
  }
  if (!filter.instrument.empty()) {
    where += " AND i.host = ?";
    params.push_back(Text(filter.instrument));
  }
  if (filter.ids) {
    // The ids go as one bound value, however many there are.
    where += dialect == SqlDialect::Sqlite ? " AND r.id IN (SELECT value FROM json_each(?))"
                                           : " AND r.id = ANY (CAST(? AS BIGINT[]))";
    texts.push_back(IdListText(*filter.ids, dialect));
    params.push_back(Text(texts.back()));
  }
  return where;
}

const char* OrderColumn(ResultColumn column) {
  switch (column) {
    case ResultColumn::Time:
      return "r.time_utc";
    case ResultColumn::Name:
      return "r.name_folded";
    case ResultColumn::Role:
      return "r.role";
    case ResultColumn::Concentration:
      return "r.concentration";
    case ResultColumn::Flags:
      return "r.flags";
    case ResultColumn::SequenceName:
      return "s.name";
    case ResultColumn::Instrument:
      return "i.host";
  }
  return "r.time_utc";
}

StoreTime TimeAt(const SqlStatement& s, int column) {
  return StoreTime{s.Int(column), static_cast<int>(s.Int(column + 1))};
}

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

ResultsStore::ResultsStore(std::unique_ptr<SqlConnection> connection, const StoreClock& clock)
    : connection_(std::move(connection)), clock_(clock) {}

ResultsStore::~ResultsStore() {
  statements_.clear();  // before the connection they belong to
}

StoreOpenResult ResultsStore::Open(std::unique_ptr<SqlConnection> connection, const StoreClock& clock) {
  StoreOpenResult out;
  const SchemaOutcome schema = PrepareSchema(*connection);
  if (!schema) {
    out.unreachable = schema.unreachable;
    out.newerSchema = schema.newer;
    out.error = schema.error;
    return out;
  }
  out.store.reset(new ResultsStore(std::move(connection), clock));
  return out;
}

std::string ResultsStore::CurrentVersionOnly(std::string_view sequenceId) {
  SqlOutcome outcome;
  SqlStatement* any = Statement("SELECT 1 FROM superseded LIMIT 1", outcome);
  if (any == nullptr || !any->Run({})) return {};
  const bool some = any->Step();
  while (any->Step()) {
  }
  return some ? " AND " + std::string(sequenceId) + " NOT IN (SELECT sequence_id FROM superseded)" : std::string();
}

SqlStatement* ResultsStore::Statement(const std::string& sql, SqlOutcome& outcome) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second.get();
  std::unique_ptr<SqlStatement> made = connection_->Prepare(sql, outcome);
  if (!made) return nullptr;
  return statements_.emplace(sql, std::move(made)).first->second.get();
}

StoreWrite ResultsStore::Abandon(const SqlOutcome& outcome, const std::string& what) {
  connection_->Execute("ROLLBACK");
  StoreWrite out;
  out.unreachable = outcome.unreachable;
  out.error = what + ": " + outcome.error;
  return out;
}

std::optional<std::int64_t> ResultsStore::InstrumentId(const InstrumentInfo& instrument, SqlOutcome& outcome) {
  const SqlParam key[] = {Text(instrument.host), Text(instrument.driverFile), Text(instrument.moduleInfo)};
  SqlStatement* insert = Statement(
      "INSERT INTO instruments (host, driver, modules) VALUES (?, ?, ?) ON CONFLICT (host, driver, modules) DO NOTHING",
      outcome);
  if (insert == nullptr || !(outcome = insert->Run(key))) return std::nullopt;
  SqlStatement* select = Statement("SELECT id FROM instruments WHERE host = ? AND driver = ? AND modules = ?", outcome);
  if (select == nullptr || !(outcome = select->Run(key))) return std::nullopt;
  if (!select->Step()) {
    outcome = select->Outcome();
    if (outcome) outcome = SqlOutcome{false, false, "the instrument's row is missing after its insert"};
    return std::nullopt;
  }
  const std::int64_t id = select->Int(0);
  while (select->Step()) {
  }
  return id;
}

SqlOutcome ResultsStore::InsertCalibration(const CalibrationRecord& c, std::optional<std::int64_t> sequenceId,
                                           std::int64_t instrumentId, const OperatorInfo& person, bool& inserted) {
  SqlOutcome outcome;
  SqlStatement* insert = Statement(
      "INSERT INTO calibrations (cal_key, sequence_id, file, sha256, instrument_id, operator_account, operator_name,"
      " time_utc, time_offset, model, unit, fit_ok, error, slope, slope_error, intercept, k, r_squared, residual_sd,"
      " lod, blank_lod, nernst_slope, slope_percent, slope_pass, baseline_mv, stored_utc)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (cal_key) DO NOTHING RETURNING id",
      outcome);
  if (insert == nullptr) return outcome;
  const SqlParam params[] = {Text(c.key),
                             sequenceId ? Whole(*sequenceId) : SqlParam(nullptr),
                             Text(c.file),
                             Text(c.sha256),
                             Whole(instrumentId),
                             Text(person.account),
                             Text(person.fullName),
                             Whole(c.time.utc),
                             Whole(c.time.offsetMinutes),
                             Text(c.model),
                             Text(c.unit),
                             Whole(c.ok ? 1 : 0),
                             Text(c.error),
                             Real(c.slope),
                             Real(c.slopeError),
                             Real(c.intercept),
                             Real(c.k),
                             Real(c.rSquared),
                             Real(c.residualSd),
                             Real(c.detectionLimit),
                             Real(c.blankDetectionLimit),
                             Real(c.nernstSlope),
                             Real(c.slopePercent),
                             Whole(c.slopePass ? 1 : 0),
                             Real(c.baselineMv),
                             Whole(clock_.Now().utc)};
  if (outcome = insert->Run(params); !outcome) return outcome;
  inserted = insert->Step();
  if (!inserted) outcome = insert->Outcome();
  while (inserted && insert->Step()) {
  }
  return outcome;
}

StoreWrite ResultsStore::WriteSequence(const SequenceRecord& record, std::span<const AuditEntry> audit) {
  const std::string what = "The sequence " + record.name + " could not be written to the results store " + Describe();
  if (SqlOutcome begun = connection_->BeginWrite(); !begun) return Abandon(begun, what);
  // The audit entries first: on PostgreSQL they take the trail's head, so that two
  // writers wait there before either holds anything the other needs.
  SqlOutcome outcome = InsertAudit(audit);
  if (!outcome) return Abandon(outcome, what);
  const std::optional<std::int64_t> instrument = InstrumentId(record.context.instrument, outcome);
  if (!instrument) return Abandon(outcome, what);

  SqlStatement* sequence = Statement(
      "INSERT INTO sequences (seq_key, version, name, folder, instrument_id, operator_account, operator_name, method,"
      " period, started_utc, started_offset, ended_utc, ended_offset, stored_utc)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (seq_key, version) DO NOTHING RETURNING id",
      outcome);
  if (sequence == nullptr) return Abandon(outcome, what);
  const RecordContext& context = record.context;
  const SqlParam sequenceParams[] = {Text(record.key),
                                     Whole(record.version),
                                     Text(record.name),
                                     Text(record.folder),
                                     Whole(*instrument),
                                     Text(context.person.account),
                                     Text(context.person.fullName),
                                     Text(record.method),
                                     Real(record.period),
                                     Whole(context.started.utc),
                                     Whole(context.started.offsetMinutes),
                                     Whole(context.ended.utc),
                                     Whole(context.ended.offsetMinutes),
                                     Whole(clock_.Now().utc)};
  if (outcome = sequence->Run(sequenceParams); !outcome) return Abandon(outcome, what);
  if (!sequence->Step()) {
    if (outcome = sequence->Outcome(); !outcome) return Abandon(outcome, what);
    // The key is there: this sequence was sent before.
    connection_->Execute("ROLLBACK");
    return StoreWrite{WriteStatus::AlreadyStored, false, {}};
  }
  const std::int64_t sequenceId = sequence->Int(0);
  while (sequence->Step()) {
  }
  // One version of a sequence counts: the older ones stand aside for the newest, whichever
  // came to the store first.
  SqlStatement* olderAside = Statement(
      "INSERT INTO superseded (sequence_id) SELECT id FROM sequences WHERE seq_key = ? AND version < ?"
      " ON CONFLICT (sequence_id) DO NOTHING",
      outcome);
  SqlStatement* thisAside = Statement(
      "INSERT INTO superseded (sequence_id) SELECT CAST(? AS BIGINT) WHERE EXISTS"
      " (SELECT 1 FROM sequences WHERE seq_key = ? AND version > ?) ON CONFLICT (sequence_id) DO NOTHING",
      outcome);
  if (olderAside == nullptr || thisAside == nullptr) return Abandon(outcome, what);
  const SqlParam olderParams[] = {Text(record.key), Whole(record.version)};
  const SqlParam thisParams[] = {Whole(sequenceId), Text(record.key), Whole(record.version)};
  if (outcome = olderAside->Run(olderParams); !outcome) return Abandon(outcome, what);
  if (outcome = thisAside->Run(thisParams); !outcome) return Abandon(outcome, what);

  SqlStatement* run = Statement(
      "INSERT INTO runs (sequence_id, row_number, file, sha256, method, period, points) VALUES (?, ?, ?, ?, ?, ?, ?)",
      outcome);
  if (run == nullptr) return Abandon(outcome, what);
  for (const RunRecord& r : record.runs) {
    const SqlParam params[] = {Whole(sequenceId), Whole(r.row),   Text(r.file),   Text(r.sha256),
                               Text(r.method),    Real(r.period), Whole(r.points)};
    if (outcome = run->Run(params); !outcome) return Abandon(outcome, what);
  }

  if (record.calibration) {
    bool inserted = false;
    if (outcome = InsertCalibration(*record.calibration, sequenceId, *instrument, context.person, inserted); !outcome)
      return Abandon(outcome, what);
  }

  SqlStatement* result = Statement(
      "INSERT INTO results (sequence_id, row_number, name, name_folded, role, position, injections, mean_height_mv,"
      " concentration, sd, rsd_percent, low, high, recovery_percent, flags, known_concentration, time_utc, time_offset)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      outcome);
  SqlStatement* check = Statement(
      "INSERT INTO checks (result_id, sequence_id, row_number, name, known_concentration, found, recovery_percent,"
      " time_utc, time_offset) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      outcome);
  if (result == nullptr || check == nullptr) return Abandon(outcome, what);
  const StoreTime& time = context.ended;
  for (const ResultRecord& rr : record.results) {
    const ResultRow& r = rr.result;
    const std::string folded = FoldedName(r.name);
    const SqlParam params[] = {Whole(sequenceId),
                               Whole(rr.row),
                               Text(r.name),
                               Text(folded),
                               SqlParam(std::string_view(RoleName(r.role))),
                               Whole(r.position),
                               Whole(r.injections),
                               Real(r.meanHeight),
                               Real(r.concentration),
                               Real(r.sd),
                               Real(r.rsdPercent),
                               Real(r.low),
                               Real(r.high),
                               Real(r.recoveryPercent),
                               Text(r.flags),
                               Real(rr.knownConcentration),
                               Whole(time.utc),
                               Whole(time.offsetMinutes)};
    if (outcome = result->Run(params); !outcome) return Abandon(outcome, what);
    if (!result->Step()) {
      outcome = result->Outcome();
      return Abandon(outcome ? SqlOutcome{false, false, "no id came back for a result"} : outcome, what);
    }
    const std::int64_t resultId = result->Int(0);
    while (result->Step()) {
    }
    if (r.role != CalibrationRole::Check || !std::isfinite(rr.knownConcentration)) continue;
    const SqlParam checkParams[] = {Whole(resultId),
                                    Whole(sequenceId),
                                    Whole(rr.row),
                                    Text(r.name),
                                    Real(rr.knownConcentration),
                                    Real(std::isfinite(r.recoveryPercent) ? r.concentration : kNaN),
                                    Real(r.recoveryPercent),
                                    Whole(time.utc),
                                    Whole(time.offsetMinutes)};
    if (outcome = check->Run(checkParams); !outcome) return Abandon(outcome, what);
  }
  if (outcome = connection_->Execute("COMMIT"); !outcome) return Abandon(outcome, what);
  return StoreWrite{WriteStatus::Written, false, {}};
}

StoreWrite ResultsStore::WriteCalibration(const CalibrationFileRecord& record, std::span<const AuditEntry> audit) {
  const std::string what =
      "The calibration " + record.calibration.file + " could not be written to the results store " + Describe();
  if (SqlOutcome begun = connection_->BeginWrite(); !begun) return Abandon(begun, what);
  SqlOutcome outcome = InsertAudit(audit);
  if (!outcome) return Abandon(outcome, what);
  const std::optional<std::int64_t> instrument = InstrumentId(record.context.instrument, outcome);
  if (!instrument) return Abandon(outcome, what);
  bool inserted = false;
  if (outcome = InsertCalibration(record.calibration, std::nullopt, *instrument, record.context.person, inserted);
      !outcome)
    return Abandon(outcome, what);
  if (!inserted) {
    connection_->Execute("ROLLBACK");
    return StoreWrite{WriteStatus::AlreadyStored, false, {}};
  }
  if (outcome = connection_->Execute("COMMIT"); !outcome) return Abandon(outcome, what);
  return StoreWrite{WriteStatus::Written, false, {}};
}

StoreAnswer<std::vector<StoredResult>> ResultsStore::Results(const ResultFilter& filter, const ResultOrder& order,
                                                             std::int64_t offset, std::int64_t limit) {
  StoreAnswer<std::vector<StoredResult>> answer;
  std::vector<std::string> texts;
  std::vector<SqlParam> params;
  const char* direction = order.descending ? " DESC" : "";
  const std::string sql = std::string(kSelectResults) +
                          WhereOf(filter, connection_->Dialect(), CurrentVersionOnly("r.sequence_id"), texts, params) +
                          " ORDER BY " + OrderColumn(order.column) + direction + ", r.id" + direction +
                          " LIMIT ? OFFSET ?";
  params.push_back(Whole(limit));
  params.push_back(Whole(offset));
  SqlStatement* s = Statement(sql, answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run(params))) return answer;
  while (s->Step()) {
    StoredResult& out = answer.value.emplace_back();
    out.id = s->Int(0);
    out.record.row = static_cast<int>(s->Int(1));
    ResultRow& r = out.record.result;
    r.name = s->Text(2);
    r.role = RoleOf(s->Text(3)).value_or(CalibrationRole::Sample);
    r.position = static_cast<int>(s->Int(4));
    r.injections = static_cast<int>(s->Int(5));
    r.meanHeight = s->Real(6);
    r.concentration = s->Real(7);
    r.sd = s->Real(8);
    r.rsdPercent = s->Real(9);
    r.low = s->Real(10);
    r.high = s->Real(11);
    r.recoveryPercent = s->Real(12);
    r.flags = s->Text(13);
    out.record.knownConcentration = s->Real(14);
    out.time = TimeAt(*s, 15);
    out.sequence = s->Text(17);
    out.sequenceKey = s->Text(18);
    out.folder = s->Text(19);
    out.instrument = s->Text(20);
    out.runFile = s->Text(21);
  }
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::int64_t> ResultsStore::CountResults(const ResultFilter& filter) {
  StoreAnswer<std::int64_t> answer;
  std::vector<std::string> texts;
  std::vector<SqlParam> params;
  // The instrument's tables only where the filter asks for them: a count over a million
  // rows should not look up each row's sequence.
  const std::string sql =
      std::string("SELECT COUNT(*) FROM results r") +
      (filter.instrument.empty()
           ? ""
           : " JOIN sequences s ON s.id = r.sequence_id JOIN instruments i ON i.id = s.instrument_id") +
      WhereOf(filter, connection_->Dialect(), CurrentVersionOnly("r.sequence_id"), texts, params);
  SqlStatement* s = Statement(sql, answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run(params))) return answer;
  if (s->Step()) answer.value = s->Int(0);
  while (s->Step()) {
  }
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::vector<CheckPoint>> ResultsStore::CheckSeries(const std::string& name, double knownConcentration) {
  StoreAnswer<std::vector<CheckPoint>> answer;
  const double tolerance = std::fabs(knownConcentration) * 1e-9;
  const SqlParam range[] = {Text(name), SqlParam(knownConcentration - tolerance),
                            SqlParam(knownConcentration + tolerance)};
  // The concentrations the store holds within the tolerance: where they are one value
  // (as they are but for values typed differently), the series is asked by that value,
  // which the chart's index gives in time order without a sort of its own.
  double ends[2] = {kNaN, kNaN};
  const char* endSql[2] = {
      "SELECT MIN(known_concentration) FROM checks WHERE name = ? AND known_concentration BETWEEN ? AND ?",
      "SELECT MAX(known_concentration) FROM checks WHERE name = ? AND known_concentration BETWEEN ? AND ?"};
  const std::string current = CurrentVersionOnly("c.sequence_id");
  for (int i = 0; i < 2; ++i) {
    SqlStatement* end = Statement(endSql[i], answer.outcome);
    if (end == nullptr || !(answer.outcome = end->Run(range))) return answer;
    if (end->Step()) ends[i] = end->Real(0);
    while (end->Step()) {
    }
    if (answer.outcome = end->Outcome(); !answer.outcome) return answer;
  }
  if (!std::isfinite(ends[0])) return answer;  // none
  const bool one = ends[0] == ends[1];
  const std::string select =
      "SELECT c.time_utc, c.time_offset, c.sequence_id, c.row_number, s.name, c.found, c.recovery_percent,"
      " c.result_id FROM checks c JOIN sequences s ON s.id = c.sequence_id WHERE c.name = ? AND ";
  SqlStatement* s = Statement(select + (one ? "c.known_concentration = ?" : "c.known_concentration BETWEEN ? AND ?") +
                                  current + " ORDER BY c.time_utc, c.sequence_id, c.row_number",
                              answer.outcome);
  const SqlParam exact[] = {Text(name), SqlParam(ends[0])};
  if (s == nullptr || !(answer.outcome = one ? s->Run(exact) : s->Run(range))) return answer;
  while (s->Step()) {
    CheckPoint& p = answer.value.emplace_back();
    p.time = TimeAt(*s, 0);
    p.run = s->Int(2);
    p.row = static_cast<int>(s->Int(3));
    p.sequence = s->Text(4);
    p.found = s->Real(5);
    p.recoveryPercent = s->Real(6);
    p.resultId = s->Int(7);
  }
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::vector<CheckChartEntry>> ResultsStore::CheckCharts() {
  StoreAnswer<std::vector<CheckChartEntry>> answer;
  SqlStatement* s = Statement("SELECT name, known_concentration, COUNT(*) FROM checks c WHERE 1 = 1" +
                                  CurrentVersionOnly("c.sequence_id") +
                                  " GROUP BY name, known_concentration ORDER BY name, known_concentration",
                              answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run({}))) return answer;
  while (s->Step()) answer.value.push_back(CheckChartEntry{std::string(s->Text(0)), s->Real(1), s->Int(2)});
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::optional<ChartLimitsRecord>> ResultsStore::ChartLimits(const std::string& name,
                                                                        double knownConcentration) {
  StoreAnswer<std::optional<ChartLimitsRecord>> answer;
  SqlStatement* s =
      Statement("SELECT centre, sd, set_utc FROM chart_limits WHERE name = ? AND known_concentration BETWEEN ? AND ?",
                answer.outcome);
  const double tolerance = std::fabs(knownConcentration) * 1e-9;
  const SqlParam params[] = {Text(name), SqlParam(knownConcentration - tolerance),
                             SqlParam(knownConcentration + tolerance)};
  if (s == nullptr || !(answer.outcome = s->Run(params))) return answer;
  if (s->Step()) answer.value = ChartLimitsRecord{s->Real(0), s->Real(1), LocalStoreTime(s->Int(2))};
  while (s->Step()) {
  }
  answer.outcome = s->Outcome();
  return answer;
}

SqlOutcome ResultsStore::SaveChartLimits(const std::string& name, double knownConcentration, double centre, double sd) {
  SqlOutcome outcome;
  if (!std::isfinite(centre) || !(sd > 0) || !std::isfinite(sd))
    return SqlOutcome{false, false, "the centre must be a number and the SD a number above 0"};
  SqlStatement* s = Statement(
      "INSERT INTO chart_limits (name, known_concentration, centre, sd, set_utc) VALUES (?, ?, ?, ?, ?)"
      " ON CONFLICT (name, known_concentration) DO UPDATE SET centre = excluded.centre, sd = excluded.sd,"
      " set_utc = excluded.set_utc",
      outcome);
  if (s == nullptr) return outcome;
  const SqlParam params[] = {Text(name), SqlParam(knownConcentration), SqlParam(centre), SqlParam(sd),
                             Whole(clock_.Now().utc)};
  return s->Run(params);
}

StoreAnswer<std::vector<std::string>> ResultsStore::InstrumentHosts() {
  StoreAnswer<std::vector<std::string>> answer;
  SqlStatement* s = Statement("SELECT DISTINCT host FROM instruments ORDER BY host", answer.outcome);
  if (s == nullptr || !(answer.outcome = s->Run({}))) return answer;
  while (s->Step()) answer.value.emplace_back(s->Text(0));
  answer.outcome = s->Outcome();
  return answer;
}

StoreAnswer<std::vector<CalibrationPoint>> ResultsStore::CalibrationHistory(const std::string& instrument) {
  StoreAnswer<std::vector<CalibrationPoint>> answer;
  // A calibration of a sequence that a newer version stands for is left out only where
  // that version has a calibration of its own: results written again from the same
  // calibration file keep the calibration the first version stored.
  SqlStatement* s = Statement(
      "SELECT c.time_utc, c.time_offset, i.host, c.fit_ok, c.slope_percent, c.lod, c.baseline_mv, c.unit"
      " FROM calibrations c JOIN instruments i ON i.id = c.instrument_id"
      " WHERE (? = '' OR i.host = ?) AND (c.sequence_id IS NULL OR c.sequence_id NOT IN"
      " (SELECT aside.sequence_id FROM superseded aside JOIN sequences old ON old.id = aside.sequence_id"
      " JOIN sequences newer ON newer.seq_key = old.seq_key AND newer.version > old.version"
      " JOIN calibrations own ON own.sequence_id = newer.id)) ORDER BY c.time_utc, c.id",
      answer.outcome);
  const SqlParam params[] = {Text(instrument), Text(instrument)};
  if (s == nullptr || !(answer.outcome = s->Run(params))) return answer;
  while (s->Step()) {
    CalibrationPoint& p = answer.value.emplace_back();
    p.time = TimeAt(*s, 0);
    p.instrument = s->Text(2);
    p.ok = s->Int(3) != 0;
    p.slopePercent = s->Real(4);
    p.detectionLimit = s->Real(5);
    p.baselineMv = s->Real(6);
    p.unit = s->Text(7);
  }
  answer.outcome = s->Outcome();
  return answer;
}

}  // namespace marvane
