#include "results_window/results_window_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "calibration/calibration_file.h"
#include "common/atomic_file.h"
#include "records/record_versions.h"
#include "results/judged_results.h"
#include "results/store_time.h"
#include "results_window/control_chart_plot.h"
#include "results_window/store_thread.h"
#include "sequence/record_documents.h"
#include "sequence/sequence_results.h"

namespace marvane {

namespace {

constexpr std::int64_t kListPage = 10000;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

const std::array<const char*, std::size(kResultFlagWords) + 1> kFlagChoices = [] {
  std::array<const char*, std::size(kResultFlagWords) + 1> all{};
  for (std::size_t i = 0; i < std::size(kResultFlagWords); ++i) all[i] = kResultFlagWords[i];
  all.back() = kQcRejectFlag;
  return all;
}();

// A number as typed in the window, with the decimal comma named where it is one.
bool ReadNumber(std::string_view text, double& value, std::string& why) {
  text = Trimmed(text);
  if (ParseNumber(text, value)) return true;
  why = Quoted(text) + " is not a number" + DecimalCommaNote(text);
  return false;
}

// The store's answer where it failed to open or read, in the store's words.
std::string ReadFailure(const SqlOutcome& outcome, const std::string& fallback) {
  return outcome.error.empty() ? fallback : StoreFailureText(outcome);
}

// Every result that passes filter, in order, as listed; on the store's thread.
StoreAnswer<std::vector<StoredResult>> AllResults(ResultsStore& store, JudgedResults& judged,
                                                  const ResultFilter& filter, const ResultOrder& order) {
  StoreAnswer<std::vector<StoredResult>> all;
  for (std::int64_t offset = 0;; offset += kListPage) {
    auto page = judged.Results(store, filter, order, offset, kListPage);
    if (!page) {
      all.outcome = page.outcome;
      return all;
    }
    const bool last = static_cast<std::int64_t>(page.value.size()) < kListPage;
    for (StoredResult& r : page.value) all.value.push_back(std::move(r));
    if (last) return all;
  }
}

struct Lists {
  std::string store;
  std::vector<std::string> instruments;
  std::vector<CheckChartEntry> charts;
};

// What a printout of the table holds: the results, and the signatures of their records.
struct PrintedResults {
  std::vector<StoredResult> results;
  std::vector<std::string> signatures;
};

// "day3, results version 2: /lab/day3/results.animl"
std::string RecordTitle(const StoredResult& r, const std::filesystem::path& document) {
  return r.sequence + ", results version " + std::to_string(r.version) + ": " + document.string();
}

// The signatures of the record of each sequence version the results are of, in the order
// they first appear; on the store's thread.
std::vector<std::string> SignaturesOfRecords(const std::vector<StoredResult>& results) {
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, int>> listed;
  for (const StoredResult& r : results) {
    const std::pair<std::string, int> record{r.folder, r.version};
    if (std::find(listed.begin(), listed.end(), record) != listed.end()) continue;
    listed.push_back(record);
    const std::filesystem::path document = SequenceRecordDocument(r.folder, r.version);
    if (lines.empty()) lines.emplace_back("Signatures of the records");
    lines.push_back(RecordTitle(r, document));
    for (const std::string& line : RecordSignatureLines(document)) lines.push_back("    " + line);
  }
  return lines;
}

// Text cut into lines of at most width characters, at a space where there is one, never
// inside a character; a line end starts a line of its own.
std::vector<std::string> WrappedLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  const auto isStart = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    do {
      // The bytes of the first width characters.
      std::size_t cut = 0;
      for (std::size_t chars = 0; cut < line.size(); ++cut)
        if (isStart(line[cut]) && chars++ == width) break;
      if (cut < line.size()) {
        const std::size_t space = line.rfind(' ', cut);
        if (space != std::string_view::npos && space > 0) cut = space;
      }
      std::string_view piece = line.substr(0, cut);
      lines.emplace_back(piece);
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    } while (!line.empty());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The widest text of a printed audit entry's lines, in characters: a portrait page's
// width in the print font beside the number.
constexpr std::size_t kAuditPrintWidth = 76;

// An entry as rows of a printout: its number beside its time, action and author, then
// its object and item, its values and its reason, each line wrapped.
void AddAuditPrintRows(const AuditEntry& e, std::vector<std::vector<std::string>>& rows) {
  bool first = true;
  const auto add = [&](const std::string& text) {
    for (std::string& line : WrappedLines(text, kAuditPrintWidth)) {
      rows.push_back({first ? std::to_string(e.seq) : std::string(), std::move(line)});
      first = false;
    }
  };
  add(StoreTimeText(e.time) + "  " + AuditActionName(e.action) + " by " + e.authorName + " (" + e.account +
      (e.authorRole.empty() || e.authorRole == kOperatorRole ? std::string() : ", " + e.authorRole) + ")");
  add(AuditCellText(e, kAuditObject) + (e.item.empty() ? std::string() : ": " + e.item));
  if (e.oldValue) add("old value: " + AuditValueText(e.oldValue));
  if (e.newValue) add("new value: " + AuditValueText(e.newValue));
  if (!e.reason.empty()) add("reason: " + e.reason);
}

// A path as the store names a file: absolute, and with its links and dots resolved
// where it exists.
std::vector<std::string> NamesOf(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path given = std::filesystem::absolute(file, ec).lexically_normal();
  std::vector<std::string> names{given.string()};
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(given, ec);
  if (!ec && resolved != given) names.push_back(resolved.string());
  return names;
}

}  // namespace

std::span<const char* const> ResultFlagChoices() { return kFlagChoices; }

std::vector<std::string> CalibrationAuditFiles(const std::filesystem::path& calibrationFile) {
  std::vector<std::string> files;
  const auto add = [&](const std::filesystem::path& file) {
    for (std::string& name : NamesOf(file))
      if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(std::move(name));
  };
  add(calibrationFile);
  const CalibrationRecordFile record = CalibrationRecordDocument(calibrationFile);
  add(record.document);
  const std::string documentName = record.document.filename().string();
  for (int version = 1; version < DocumentVersionOf(record.document); ++version)
    add(record.document.parent_path() / KeptDocumentName(documentName, version));
  return files;
}

bool ParseDateRange(std::string_view from, std::string_view to, std::optional<std::int64_t>& fromUtc,
                    std::optional<std::int64_t>& toUtc, std::string& error) {
  std::optional<std::int64_t> first, last;
  const auto time = [&](std::string_view text, bool endOfDay, std::optional<std::int64_t>& out, const char* label) {
    text = Trimmed(text);
    if (text.empty()) return true;
    const std::optional<StoreTime> read = ParseStoreTime(text, endOfDay);
    if (!read) {
      error = std::string(label) + ": " + Quoted(text) +
              " is not a date as 2027-01-03 or a time as 2027-01-03T17:27:41+01:00.";
      return false;
    }
    out = read->utc;
    return true;
  };
  if (!time(from, false, first, "From") || !time(to, true, last, "To")) return false;
  if (first && last && *first > *last) {
    error = "From " + std::string(Trimmed(from)) + " is after To " + std::string(Trimmed(to)) + ".";
    return false;
  }
  fromUtc = first;
  toUtc = last;
  return true;
}

bool ParseResultsFilter(const ResultsFilterFields& fields, ResultFilter& filter, std::string& error) {
  ResultFilter parsed;
  parsed.name = std::string(Trimmed(fields.name));
  if (const std::string_view role = Trimmed(fields.role); !role.empty()) {
    parsed.role = RoleOf(role);
    if (!parsed.role) {
      error = "The role must be blank, standard, check or sample, not " + Quoted(role) + ".";
      return false;
    }
  }
  if (!ParseDateRange(fields.from, fields.to, parsed.fromUtc, parsed.toUtc, error)) return false;
  const std::string_view flag = Trimmed(fields.flag);
  if (flag.find_first_of(" ;,\t") != std::string_view::npos) {
    error = "The flag is one word, as below_lod or qc_reject, not " + Quoted(flag) + ".";
    return false;
  }
  parsed.flag = std::string(flag);
  parsed.instrument = std::string(Trimmed(fields.instrument));
  filter = std::move(parsed);
  return true;
}

std::string ResultsFilterText(const ResultsFilterFields& fields) {
  std::string text;
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (!Trimmed(fields.name).empty()) add("name holds \"" + std::string(Trimmed(fields.name)) + "\"");
  if (!Trimmed(fields.role).empty()) add("role " + std::string(Trimmed(fields.role)));
  if (!Trimmed(fields.from).empty()) add("from " + std::string(Trimmed(fields.from)));
  if (!Trimmed(fields.to).empty()) add("to " + std::string(Trimmed(fields.to)));
  if (!Trimmed(fields.flag).empty()) add("flag " + std::string(Trimmed(fields.flag)));
  if (!Trimmed(fields.instrument).empty()) add("instrument " + std::string(Trimmed(fields.instrument)));
  return text.empty() ? "every result" : text;
}

ResultsWindow::ResultsWindow(const Workspace& ws, WindowPorts& ports, StoreService& store)
    : ws_(ws),
      ports_(ports),
      store_(store),
      table_(store),
      chart_(std::make_shared<ControlChart>()),
      electrode_(std::make_shared<ElectrodeHistory>()),
      audit_(store),
      life_(std::make_shared<int>(0)) {
  // The newest results first.
  ResultOrder order;
  order.descending = true;
  table_.Preset(ResultFilter{}, order);
}

void ResultsWindow::SetView(ResultsWindowView* view) {
  view_ = view;
  table_.SetView(view);
}

void ResultsWindow::Refresh() {
  note_.clear();
  AskLists();
  table_.Reload();
  if (chartChosen_) AskChart(*chartChosen_);
  if (electrodeShown_) ShowElectrode(electrodeInstrument_, FixedText(slopeLimit_, 0, 2));
}

void ResultsWindow::AskLists() {
  std::weak_ptr<int> life = life_;
  AskStore<Lists>(
      store_,
      [](ResultsStore& store) {
        StoreAnswer<Lists> answer;
        answer.value.store = store.Describe();
        auto hosts = store.InstrumentHosts();
        if (!hosts) {
          answer.outcome = hosts.outcome;
          return answer;
        }
        auto charts = store.CheckCharts();
        answer.outcome = charts.outcome;
        answer.value.instruments = std::move(hosts.value);
        answer.value.charts = std::move(charts.value);
        return answer;
      },
      [this, life](StoreAnswer<Lists>& answer) {
        if (life.expired()) return;
        if (!answer) return;  // the table's answer tells the failure
        storeName_ = answer.value.store;
        instruments_ = std::move(answer.value.instruments);
        charts_ = std::move(answer.value.charts);
        // The chart chosen keeps its place by its name and concentration.
        chartIndex_.reset();
        for (std::size_t i = 0; chartChosen_ && i < charts_.size(); ++i)
          if (charts_[i].name == chartChosen_->name &&
              charts_[i].knownConcentration == chartChosen_->knownConcentration)
            chartIndex_ = i;
        if (view_) view_->ListsChanged();
      });
}

bool ResultsWindow::ApplyFilter(const ResultsFilterFields& fields) {
  ResultFilter filter;
  std::string error;
  if (!ParseResultsFilter(fields, filter, error)) {
    Refuse(error + "\nThe table stays as it was.");
    return false;
  }
  fields_ = fields;
  note_.clear();
  table_.Show(filter, table_.order());
  return true;
}

void ResultsWindow::SortBy(int column) {
  ResultOrder order;
  order.column = OrderColumnOf(column);
  // A new column sorts ascending, the time newest first; the same column again turns.
  const bool newestFirst = order.column == ResultColumn::Time;
  order.descending = column == sortColumn_ ? !table_.order().descending : newestFirst;
  sortColumn_ = column;
  note_.clear();
  table_.Show(table_.filter(), order);
}

bool ResultsWindow::OpenRun(std::int64_t row) {
  const StoredResult* result = table_.Row(row);
  if (result == nullptr) return false;
  if (result->runFile.empty()) {
    Refuse("The results store names no data file for " + result->record.result.name + " in " + result->sequence + ".");
    return false;
  }
  const std::filesystem::path file = std::filesystem::path(result->folder) / result->runFile;
  return openRun_ && openRun_(file);
}

std::filesystem::path ResultsWindow::DialogFolder() const { return folder_.empty() ? ws_.startDirectory : folder_; }

void ResultsWindow::ExportCsv() {
  FileDialogRequest request = OneTypeRequest("CSV file   (*.csv)", "csv", DialogFolder(), true);
  const std::optional<FileChoice> choice = ports_.files.GetSaveFileName(request);
  if (!choice) return;
  folder_ = choice->path.parent_path();
  const std::filesystem::path file = choice->path;
  std::shared_ptr<JudgedResults> judged = table_.judged();
  std::weak_ptr<int> life = life_;
  Note("Writing " + file.filename().string() + "...");
  // The rows are read and the file written on the store's thread: a million rows take a
  // while, and the window goes on meanwhile.
  AskStore<std::int64_t>(
      store_,
      [judged, filter = table_.filter(), order = table_.order(), file](ResultsStore& store) {
        StoreAnswer<std::int64_t> answer;
        auto all = AllResults(store, *judged, filter, order);
        if (!all) {
          answer.outcome = all.outcome;
          return answer;
        }
        std::string text = ListedResultsCsvHeader();
        for (const StoredResult& r : all.value) text += ListedResultCsvRecord(r);
        if (const FileResult written = WriteFileAtomically(file, text); !written) {
          answer.outcome =
              SqlOutcome{false, false, "The results were not exported to " + file.string() + ": " + written.error};
          answer.value = -1;
          return answer;
        }
        answer.value = static_cast<std::int64_t>(all.value.size());
        return answer;
      },
      [this, life, file](StoreAnswer<std::int64_t>& answer) {
        if (life.expired()) return;
        if (!answer) {
          Note("");
          // A file that could not be written says so itself; a store that failed is named.
          Refuse(answer.value < 0 ? answer.outcome.error
                                  : "The results could not be exported: " + StoreFailureText(answer.outcome));
          return;
        }
        Note(CountText(answer.value) + (answer.value == 1 ? " result" : " results") + " written to " + file.string());
      });
}

void ResultsWindow::PrintTable() {
  if (!print_) return;
  if (!table_.Counted()) {
    Refuse("The table is still being read from the results store; print it once it is shown.");
    return;
  }
  if (table_.RowCount() > kPrintAskRows &&
      ports_.boxes.MessageBox("The table holds " + CountText(table_.RowCount()) + " results. Print them all?",
                              kResultsCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::shared_ptr<JudgedResults> judged = table_.judged();
  std::weak_ptr<int> life = life_;
  const std::string heading = PrintHeading("Results: " + ResultsFilterText(fields_));
  Note("Reading the results to print...");
  AskStore<PrintedResults>(
      store_,
      [judged, filter = table_.filter(), order = table_.order()](ResultsStore& store) {
        StoreAnswer<PrintedResults> answer;
        auto all = AllResults(store, *judged, filter, order);
        answer.outcome = all.outcome;
        if (!all) return answer;
        // The signatures are checked here too: a record's document may be large.
        answer.value.signatures = SignaturesOfRecords(all.value);
        answer.value.results = std::move(all.value);
        return answer;
      },
      [this, life, heading](StoreAnswer<PrintedResults>& answer) {
        if (life.expired()) return;
        Note("");
        if (!answer) {
          Refuse("The results could not be printed: " + StoreFailureText(answer.outcome));
          return;
        }
        ResultsPrintRequest request;
        request.title = kResultsCaption;
        const auto titles = ResultsColumnTitles();
        ResultTable table{"", {titles.begin(), titles.end()}, {}, "results"};
        request.lines = std::move(answer.value.signatures);
        for (const StoredResult& r : answer.value.results) {
          std::vector<std::string> cells;
          for (int c = 0; c < kResultsColumns; ++c) cells.push_back(ResultCellText(r, c));
          table.rows.push_back(std::move(cells));
        }
        request.heading = heading + CountText(static_cast<std::int64_t>(table.rows.size())) + " results\n";
        request.table = std::move(table);
        print_(request);
      });
}

void ResultsWindow::SelectRow(std::int64_t row) {
  const StoredResult* result = table_.Row(row);
  if (result == nullptr) return;
  if (selected_ && selected_->id == result->id) return;
  const bool sameRecord = selected_ && selected_->folder == result->folder && selected_->version == result->version;
  selected_ = *result;
  if (sameRecord) return;
  ListRecord();
}

std::filesystem::path ResultsWindow::RecordDocument() const {
  if (!selected_) return {};
  return SequenceRecordDocument(selected_->folder, selected_->version);
}

void ResultsWindow::ListRecord() {
  const std::filesystem::path document = RecordDocument();
  const std::uint64_t asked = ++recordAsked_;
  recordSignatures_ = {"Reading the signatures..."};
  if (view_) view_->RecordChanged();
  std::weak_ptr<int> life = life_;
  // The document is read and checked on the store's thread: a sequence's results may be
  // large, and the window goes on meanwhile.
  store_.Post([this, life, asked, document](const StoreAtHand&) {
    std::vector<std::string> lines = RecordSignatureLines(document);
    return StoreReply{[this, life, asked, lines = std::move(lines)]() mutable {
                        if (life.expired() || asked != recordAsked_) return;
                        recordSignatures_ = std::move(lines);
                        if (view_) view_->RecordChanged();
                      },
                      false};
  });
}

std::vector<std::string> ResultsWindow::RecordLines() const {
  if (!selected_) return {"Choose a row of the table: its sequence's record and signatures are shown here."};
  std::vector<std::string> lines{"Record: " + RecordTitle(*selected_, RecordDocument())};
  lines.insert(lines.end(), recordSignatures_.begin(), recordSignatures_.end());
  return lines;
}

bool ResultsWindow::SignRecord() {
  if (!selected_) {
    Refuse("Choose a row of the table first: its sequence's record is signed.");
    return false;
  }
  const std::filesystem::path document = RecordDocument();
  const std::optional<SignatureCheck> signature = SignRecordFile(ports_.dialogs, ports_.boxes, document, session_);
  if (!signature) return false;
  Note(document.filename().string() + " of " + selected_->sequence + " is signed \"" + signature->meaning + "\" by " +
       signature->printedName + ".");
  ListRecord();
  // The signing reaches the store by the audit trail's own way; what came by now is shown.
  audit_.Reload();
  return true;
}

bool ResultsWindow::ShowAudit(const AuditFilterFields& fields) {
  std::optional<std::int64_t> fromUtc, toUtc;
  std::string error;
  if (!ParseDateRange(fields.from, fields.to, fromUtc, toUtc, error)) {
    Refuse(error + "\nThe audit trail shown stays as it was.");
    return false;
  }
  const std::string text(Trimmed(fields.text));
  std::string what;
  std::string folder;
  std::filesystem::path calibration;
  switch (fields.scope) {
    case AuditScope::RowSequence:
      if (!selected_) {
        Refuse("Choose a row of the results table first: the audit trail of its sequence is shown.");
        return false;
      }
      folder = selected_->folder;
      what = "the sequence " + selected_->sequence + " (" + folder + ")";
      break;
    case AuditScope::CalibrationFile: {
      const std::string_view typed = Trimmed(fields.calibration);
      if (typed.empty()) {
        Refuse("Name the calibration file whose audit trail is shown (Browse... chooses one).");
        return false;
      }
      calibration = std::filesystem::path(typed);
      if (calibration.is_relative()) calibration = ws_.startDirectory / calibration;
      calibration = calibration.lexically_normal();
      what = "the calibration " + calibration.string();
      break;
    }
    case AuditScope::Everything:
      what = "every entry";
      break;
  }
  if (!Trimmed(fields.from).empty()) what += ", from " + std::string(Trimmed(fields.from));
  if (!Trimmed(fields.to).empty()) what += ", to " + std::string(Trimmed(fields.to));
  if (!text.empty()) what += ", object, file or item holds \"" + text + "\"";
  auditFields_ = fields;
  auditText_ = what;
  auditedFolder_ = folder;
  audit_.Show([scope = fields.scope, folder, calibration, text, fromUtc, toUtc] {
    AuditFilter filter;
    filter.fromUtc = fromUtc;
    filter.toUtc = toUtc;
    filter.text = text;
    if (scope == AuditScope::RowSequence) filter.folder = folder;
    if (scope == AuditScope::CalibrationFile) filter.files = CalibrationAuditFiles(calibration);
    return filter;
  });
  return true;
}

void ResultsWindow::AuditShown() {
  if (auditFields_.scope != AuditScope::RowSequence || !selected_) return;
  if (audit_.Shown() && auditedFolder_ == selected_->folder) return;
  ShowAudit(auditFields_);
}

std::optional<std::filesystem::path> ResultsWindow::ChooseCalibration() {
  FileDialogRequest request = OneTypeRequest(kCalibrationFileType, kCalibrationExtension, DialogFolder(), false);
  const std::optional<FileChoice> choice = ports_.files.GetOpenFileName(request);
  if (!choice) return std::nullopt;
  folder_ = choice->path.parent_path();
  return choice->path;
}

void ResultsWindow::PrintAudit() {
  if (!print_) return;
  if (!audit_.Shown()) {
    Refuse("Show the audit trail first: its entries are printed as shown.");
    return;
  }
  if (audit_.Waiting()) {
    Refuse("The audit trail is still being read from the results store; print it once it is shown.");
    return;
  }
  ResultsPrintRequest request;
  request.title = "Audit trail";
  request.heading = PrintHeading("Audit trail: " + auditText_) + CountText(audit_.RowCount()) +
                    (audit_.RowCount() == 1 ? " entry\n" : " entries\n");
  // A list of the entries: the trail's ten columns are too wide for a page side by side.
  ResultTable table{"", {}, {}, "audit"};
  for (const AuditEntry& e : audit_.entries()) AddAuditPrintRows(e, table.rows);
  if (table.rows.empty()) table.rows.push_back({"", "No entries match."});
  request.table = std::move(table);
  print_(request);
}

std::string ResultsWindow::ChartName(const CheckChartEntry& entry) {
  return entry.name + " at " + ShortestNumberText(entry.knownConcentration) + " (" + CountText(entry.points) +
         (entry.points == 1 ? " result)" : " results)");
}

void ResultsWindow::ShowChart(std::size_t index) {
  if (index >= charts_.size()) return;
  chartIndex_ = index;
  chartChosen_ = charts_[index];
  AskChart(charts_[index]);
}

void ResultsWindow::AskChart(const CheckChartEntry& entry) {
  const std::uint64_t asked = ++chartAsked_;
  auto waiting = std::make_shared<ControlChart>();
  waiting->name = entry.name;
  waiting->knownConcentration = entry.knownConcentration;
  waiting->error = "Reading the chart of " + entry.name + "...";
  chart_ = waiting;
  if (view_) view_->ChartChanged();
  std::weak_ptr<int> life = life_;
  AskStore<ControlChart>(
      store_,
      [entry](ResultsStore& store) {
        StoreAnswer<ControlChart> answer;
        answer.value = BuildControlChart(store, entry.name, entry.knownConcentration);
        answer.outcome = answer.value.read;
        return answer;
      },
      [this, life, asked, entry](StoreAnswer<ControlChart>& answer) {
        if (life.expired() || asked != chartAsked_) return;
        auto chart = std::make_shared<ControlChart>(std::move(answer.value));
        if (!answer.outcome) {
          chart->ok = false;
          chart->name = entry.name;
          chart->knownConcentration = entry.knownConcentration;
          chart->error = ReadFailure(answer.outcome, chart->error);
        }
        chart_ = chart;
        if (view_) view_->ChartChanged();
      });
}

std::vector<std::string> ResultsWindow::ChartLines() const {
  if (!chartChosen_) return {"Choose a check standard to see its chart."};
  return ChartRuleLines(*chart_);
}

void ResultsWindow::DrawChart(Canvas& canvas, const Rect& area, double scale) const {
  DrawControlChart(canvas, area, *chart_, scale);
}

bool ResultsWindow::SaveLimits(std::string_view centreText, std::string_view sdText) {
  if (!chartChosen_) {
    Refuse("Choose the check standard whose limits are set first.");
    return false;
  }
  double centre = 0, sd = 0;
  std::string why;
  if (!ReadNumber(centreText, centre, why)) {
    Refuse("The centre: " + why + ". Nothing is saved.");
    return false;
  }
  if (!ReadNumber(sdText, sd, why) || !(sd > 0)) {
    Refuse("s: " + (why.empty() ? Quoted(Trimmed(sdText)) + " is not above 0" : why) + ". Nothing is saved.");
    return false;
  }
  const CheckChartEntry entry = *chartChosen_;
  std::weak_ptr<int> life = life_;
  AskStore<bool>(
      store_,
      [entry, centre, sd](ResultsStore& store) {
        StoreAnswer<bool> answer;
        answer.outcome = store.SaveChartLimits(entry.name, entry.knownConcentration, centre, sd);
        answer.value = answer.outcome.ok;
        return answer;
      },
      [this, life, entry](StoreAnswer<bool>& answer) {
        if (life.expired()) return;
        if (!answer) {
          Refuse("The limits of " + entry.name + " could not be saved: " + StoreFailureText(answer.outcome));
          return;
        }
        Note("The limits of " + entry.name + " are saved in the results store.");
        // The verdicts change with the limits: the chart and the table's flags again.
        if (chartChosen_ && chartChosen_->name == entry.name &&
            chartChosen_->knownConcentration == entry.knownConcentration)
          AskChart(entry);
        table_.Reload();
      });
  return true;
}

void ResultsWindow::PrintChart() {
  if (!print_) return;
  if (!chart_->ok) {
    Refuse(chart_->error.empty() ? std::string("Choose a check standard to print its chart.") : chart_->error);
    return;
  }
  ResultsPrintRequest request;
  request.title = "Control chart";
  request.heading =
      PrintHeading("Control chart: " + chart_->name + " at " + ShortestNumberText(chart_->knownConcentration)) +
      CountText(static_cast<std::int64_t>(chart_->points.size())) + " results\n";
  request.chart = chart_;
  request.lines = ChartLines();
  print_(request);
}

bool ResultsWindow::ShowElectrode(const std::string& instrument, std::string_view limitText) {
  double limit = 0;
  std::string why;
  if (!ReadNumber(limitText, limit, why) || !(limit > 0) || limit > 200) {
    Refuse("The slope limit is a percentage of Nernst's slope above 0, as 95: " +
           (why.empty() ? Quoted(Trimmed(limitText)) + " is not" : why) + ".");
    return false;
  }
  electrodeShown_ = true;
  electrodeInstrument_ = instrument;
  slopeLimit_ = limit;
  const std::uint64_t asked = ++electrodeAsked_;
  auto waiting = std::make_shared<ElectrodeHistory>();
  waiting->error = "Reading the calibrations...";
  electrode_ = waiting;
  if (view_) view_->ElectrodeChanged();
  std::weak_ptr<int> life = life_;
  AskStore<ElectrodeHistory>(
      store_,
      [instrument, limit](ResultsStore& store) {
        StoreAnswer<ElectrodeHistory> answer;
        answer.value = BuildElectrodeHistory(store, instrument, limit);
        answer.outcome = answer.value.read;
        return answer;
      },
      [this, life, asked](StoreAnswer<ElectrodeHistory>& answer) {
        if (life.expired() || asked != electrodeAsked_) return;
        auto history = std::make_shared<ElectrodeHistory>(std::move(answer.value));
        if (!answer.outcome) {
          history->ok = false;
          history->error = ReadFailure(answer.outcome, history->error);
        }
        electrode_ = history;
        if (view_) view_->ElectrodeChanged();
      });
  return true;
}

std::vector<std::string> ResultsWindow::ElectrodeLines() const {
  if (!electrodeShown_) return {};
  return marvane::ElectrodeLines(*electrode_, slopeLimit_);
}

void ResultsWindow::DrawElectrode(Canvas& canvas, const Rect& area, double scale) const {
  DrawElectrodeHistory(canvas, area, *electrode_, slopeLimit_, scale);
}

void ResultsWindow::PrintElectrode() {
  if (!print_) return;
  if (!electrode_->ok) {
    Refuse(electrode_->error.empty() ? std::string("Show the electrode's history to print it.") : electrode_->error);
    return;
  }
  ResultsPrintRequest request;
  request.title = "Electrode";
  request.heading =
      PrintHeading("Electrode: " + (electrodeInstrument_.empty() ? std::string("every instrument")
                                                                 : "instrument " + electrodeInstrument_)) +
      "Slope limit: " + FixedText(slopeLimit_, 0, 1) + " % of Nernst's\n";
  request.electrode = electrode_;
  request.slopeLimit = slopeLimit_;
  request.lines = ElectrodeLines();
  print_(request);
}

std::string ResultsWindow::PrintHeading(const std::string& what) const {
  const CalendarTime now = LocalNow();
  return what + "\nPrinted: " + CurrentDateText(now) + " " + CurrentTimeText(now) +
         "\nResults store: " + (storeName_.empty() ? std::string("-") : storeName_) + "\n";
}

std::string ResultsWindow::Status() const {
  if (silent_)
    return "The results store has not answered for " + std::to_string(static_cast<int>(store_.BusyForMs() / 1000)) +
           " s; the window goes on and shows the answer when it comes.";
  if (!note_.empty()) return note_;
  return table_.Status();
}

void ResultsWindow::Poll() {
  const bool silent = store_.BusyForMs() >= kSlowStoreMs;
  if (!silent && !silent_) return;
  silent_ = silent;
  if (view_) view_->StatusChanged();
}

void ResultsWindow::Refuse(const std::string& message) {
  ports_.boxes.MessageBox(message, kResultsCaption, MB_OK | MB_ICONEXCLAMATION);
}

void ResultsWindow::Note(const std::string& note) {
  note_ = note;
  if (view_) view_->StatusChanged();
}

}  // namespace marvane
