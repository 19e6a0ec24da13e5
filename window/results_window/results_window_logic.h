#pragma once
// The logic of the results window "RESULTS_WINDOW" (Work > Results...): the results store's
// results in a table that the operator filters and sorts, a row's run opened in the main
// window, the table printed (with the signatures of each sequence's record) and exported
// as CSV; the selected row's record, its signatures and "Sign..."; the audit trail of a
// sequence, a calibration or a time, filtered and printed; the control chart of each
// check standard with Westgard's verdicts and the limits the lab sets; the electrode's
// history. The Qt face shows what this class holds and hands it the operator's actions.
//
// Every question to the store goes to the store's thread (StoreService), so the window
// never waits for it; what comes back is shown when it comes, and a store that does not
// answer is told in the status line, in the store's own words once it fails.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_trail.h"
#include "calibration/calibration_report.h"
#include "draw/canvas.h"
#include "results/control_chart.h"
#include "results_window/audit_table.h"
#include "results_window/results_table.h"
#include "results_window/store_service.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "units/value_text.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

inline constexpr const char* kResultsCaption = "Results";
// After this long without an answer the status line says that the store is silent.
inline constexpr double kSlowStoreMs = 2000;
// A printout of more results than this is asked about first.
inline constexpr std::int64_t kPrintAskRows = 1000;

// The filter as the window's fields hold it.
struct ResultsFilterFields {
  std::string name;        // a part of the name
  std::string role;        // "" for every role, else blank, standard, check or sample
  std::string from;        // a date (YYYY-MM-DD, local) or a time; "" for no bound
  std::string to;          // likewise, to the end of that day
  std::string flag;        // one flag word, "" for any
  std::string instrument;  // a host name, "" for every one
  friend bool operator==(const ResultsFilterFields&, const ResultsFilterFields&) = default;
};

// The flags the filter offers: those a sequence writes, and qc_reject.
std::span<const char* const> ResultFlagChoices();

// A filter's From and To: a date (the lab's local day: From from its start, To to its end)
// or a time with its offset, "" for no bound; false, bounds untouched, with what is wrong
// in error.
bool ParseDateRange(std::string_view from, std::string_view to, std::optional<std::int64_t>& fromUtc,
                    std::optional<std::int64_t>& toUtc, std::string& error);

// What the audit trail is shown of.
enum class AuditScope {
  RowSequence,      // the sequence of the row chosen in the results table: its folder's entries
  CalibrationFile,  // a calibration file: its entries and those of its record (CalibrationRecordDocument)
  Everything,       // every entry (with the dates, a time)
};
// The audit trail's filter as the window's fields hold it.
struct AuditFilterFields {
  AuditScope scope = AuditScope::RowSequence;
  std::string calibration;  // the calibration file, for AuditScope::CalibrationFile
  std::string from;         // as the results' From and To
  std::string to;
  std::string text;  // a part of the object, the file or the item
  friend bool operator==(const AuditFilterFields&, const AuditFilterFields&) = default;
};
// The files whose entries are a calibration's: the calibration file and its record's
// document with the versions of it kept beside it, each as named and with its links
// resolved (as the store names a sequence's folder).
std::vector<std::string> CalibrationAuditFiles(const std::filesystem::path& calibrationFile);

// The filter of fields; false, filter untouched, with what is wrong in error.
bool ParseResultsFilter(const ResultsFilterFields& fields, ResultFilter& filter, std::string& error);
// The filter in words for a printout: "name holds \"River\", role sample, from 2027-01-01";
// "every result" for none.
std::string ResultsFilterText(const ResultsFilterFields& fields);

// What Print hands on: the printout's title and heading lines (LF ends each), then the
// table, the chart or the electrode's history with the lines under it. The pointers stay
// valid as long as the request is held.
struct ResultsPrintRequest {
  std::string title;
  std::string heading;
  std::optional<ResultTable> table;
  std::shared_ptr<const ControlChart> chart;
  std::shared_ptr<const ElectrodeHistory> electrode;
  double slopeLimit = kDefaultSlopeLimitPercent;
  std::vector<std::string> lines;
};

// What the window's view is told besides the table's changes.
class ResultsWindowView : public ResultsTableView {
 public:
  // The instruments and the charts the store holds.
  virtual void ListsChanged() = 0;
  virtual void ChartChanged() = 0;
  virtual void ElectrodeChanged() = 0;
  // The selected row's record, or its signatures, are others (RecordLines).
  virtual void RecordChanged() = 0;
};

class ResultsWindow {
 public:
  // ws gives the folder the export dialog opens in first.
  ResultsWindow(const Workspace& ws, WindowPorts& ports, StoreService& store);

  void SetView(ResultsWindowView* view);
  void SetPrinter(std::function<void(const ResultsPrintRequest&)> print) { print_ = std::move(print); }
  // Opens a data file in the main window (after its unsaved-data question); true when it did.
  void SetRunOpener(std::function<bool(const std::filesystem::path&)> open) { openRun_ = std::move(open); }

  // As the window opens: the lists asked for, the verdicts made afresh, the table, the
  // chart and the electrode's history shown again with what was chosen before.
  void Refresh();

  // --- The table ---
  ResultsTable& table() { return table_; }
  const ResultsFilterFields& fields() const { return fields_; }
  // Find: the filter of fields shown; a field that does not read is refused with a
  // message naming it, and the table stays as it was.
  bool ApplyFilter(const ResultsFilterFields& fields);
  // Sorted by a column of the table: first ascending (the time newest first), then the
  // same column again in the other direction.
  void SortBy(int column);
  int sortColumn() const { return sortColumn_; }
  bool sortDescending() const { return table_.order().descending; }
  // Opens the row's run (its data file in its sequence's folder) in the main window;
  // true when it is open.
  bool OpenRun(std::int64_t row);
  // The filtered table as CSV, to a file chosen in the save dialog: results.csv's header
  // with sequence,instrument,time after it (ListedResultsCsvHeader), written atomically.
  void ExportCsv();
  // The filtered table printed: a heading, the table, then the signatures of the record
  // of each sequence it holds results of (or "Not signed").
  void PrintTable();

  // --- The selected row's record ---
  // The row chosen in the table: its sequence's record, the document of its version of
  // the results (SequenceRecordDocument), is shown with its signatures as ListSignatures
  // gives them, checked on the store's thread. It stays chosen while the table changes.
  void SelectRow(std::int64_t row);
  const std::optional<StoredResult>& selected() const { return selected_; }
  // The record's document; empty while no row is chosen.
  std::filesystem::path RecordDocument() const;
  // "Record: FILE (SEQUENCE, results version V)", then a line a signature or "Not signed";
  // what to do while no row is chosen.
  std::vector<std::string> RecordLines() const;
  // Sign...: the record of the selected row signed through "SIGN" (SignRecordFile), the
  // signing recorded in the audit trail; its signatures listed again. True when it was signed.
  bool SignRecord();
  // The program's audit trail, which the signings are recorded in.
  void SetAuditTrail(AuditTrail* trail) { session_.audit = trail; }
  SignSession& signSession() { return session_; }

  // --- The audit trail ---
  AuditTable& audit() { return audit_; }
  const AuditFilterFields& auditFields() const { return auditFields_; }
  // Show: the entries of the scope the fields name, filtered by their dates and text; a
  // field that does not read, a sequence without a row chosen or a calibration without a
  // file is refused with words, and the trail shown stays as it was.
  bool ShowAudit(const AuditFilterFields& fields);
  // The audit trail's tab is shown: a trail of the selected row's sequence follows the
  // row chosen since, without a word where none is chosen.
  void AuditShown();
  // Browse...: a calibration file chosen in the open dialog.
  std::optional<std::filesystem::path> ChooseCalibration();
  // What the trail shows, in words: "the sequence day3 (/lab/day3), from 2027-01-01".
  const std::string& auditShownText() const { return auditText_; }
  // The trail shown printed: a heading, then each entry with its number, time, author,
  // action, object and item, its old and new value and its reason.
  void PrintAudit();

  // --- The lists ---
  const std::vector<std::string>& instruments() const { return instruments_; }
  const std::vector<CheckChartEntry>& charts() const { return charts_; }
  // A chart as the list names it: "Check 1e-4 at 0.0001 (35 results)".
  static std::string ChartName(const CheckChartEntry& entry);

  // --- The control chart ---
  // The chart of charts()[index]; it stays chosen by its name and concentration when the
  // list comes again.
  void ShowChart(std::size_t index);
  std::optional<std::size_t> chartIndex() const { return chartIndex_; }
  const ControlChart& chart() const { return *chart_; }
  std::vector<std::string> ChartLines() const;
  void DrawChart(Canvas& canvas, const Rect& area, double scale = 1) const;
  // The lab's limits for the chart shown, saved with it in the store: a centre and an s
  // above 0 (recovery, %); a refusal is told and nothing is saved.
  bool SaveLimits(std::string_view centre, std::string_view sd);
  void PrintChart();

  // --- The electrode ---
  // The calibrations of instrument ("" for every instrument), judged against limitText
  // (the lab's slope limit, % of Nernst's); a limit that does not read is refused.
  bool ShowElectrode(const std::string& instrument, std::string_view limitText);
  bool electrodeShown() const { return electrodeShown_; }
  const std::string& electrodeInstrument() const { return electrodeInstrument_; }
  double slopeLimit() const { return slopeLimit_; }
  const ElectrodeHistory& electrode() const { return *electrode_; }
  std::vector<std::string> ElectrodeLines() const;
  void DrawElectrode(Canvas& canvas, const Rect& area, double scale = 1) const;
  void PrintElectrode();

  // The status line: what the table says, what was last done, or that the store has not
  // answered for a while.
  std::string Status() const;
  // About twice a second while the window is open: tells a store that keeps silent.
  void Poll();
  // What the store is ("/home/lab/.local/share/marvane/results.sqlite"), once it answered.
  const std::string& storeName() const { return storeName_; }

 private:
  void AskLists();
  void AskChart(const CheckChartEntry& entry);
  void Refuse(const std::string& message);
  void Note(const std::string& note);
  // The heading of a printout: what it shows, when it was printed and from which store.
  std::string PrintHeading(const std::string& what) const;
  std::filesystem::path DialogFolder() const;
  void ListRecord();

  const Workspace& ws_;
  WindowPorts& ports_;
  StoreService& store_;
  ResultsTable table_;
  ResultsWindowView* view_ = nullptr;
  ResultsFilterFields fields_;
  int sortColumn_ = kResultsTime;
  std::vector<std::string> instruments_;
  std::vector<CheckChartEntry> charts_;
  std::optional<std::size_t> chartIndex_;
  std::optional<CheckChartEntry> chartChosen_;
  std::shared_ptr<const ControlChart> chart_;
  std::uint64_t chartAsked_ = 0;
  std::string electrodeInstrument_;
  double slopeLimit_ = kDefaultSlopeLimitPercent;
  bool electrodeShown_ = false;
  std::shared_ptr<const ElectrodeHistory> electrode_;
  std::uint64_t electrodeAsked_ = 0;
  std::string storeName_;
  std::string note_;
  bool silent_ = false;
  std::filesystem::path folder_;
  std::function<void(const ResultsPrintRequest&)> print_;
  std::function<bool(const std::filesystem::path&)> openRun_;
  std::optional<StoredResult> selected_;
  std::vector<std::string> recordSignatures_;
  std::uint64_t recordAsked_ = 0;
  SignSession session_;
  AuditTable audit_;
  AuditFilterFields auditFields_;
  std::string auditText_;
  std::string auditedFolder_;  // the sequence's folder the trail shows, for AuditScope::RowSequence
  std::shared_ptr<int> life_;
};

}  // namespace marvane
