#pragma once
// The results window's table: the store's results that pass the filter, in the order
// chosen, fetched a page at a time as the table shows them, so that a million results
// cost no more than the few pages on the screen. The count and the first page come in
// one question; a page the table needs later is asked for when it is first shown, one
// question at a time (while one is out, only the latest page wanted waits), and the last
// kKeptPages pages used are kept.
//
// Every question goes to the store's thread (StoreService); an answer for a filter that
// has been replaced since is dropped.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/judged_results.h"
#include "results/results_store.h"
#include "results_window/store_service.h"

namespace marvane {

enum ResultsTableColumn : int {
  kResultsSample,
  kResultsRole,
  kResultsConcentration,
  kResultsFlags,
  kResultsSequence,
  kResultsInstrument,
  kResultsTime,
  kResultsColumns
};

// A count with its thousands separated: "22,210".
std::string CountText(std::int64_t n);

// "Sample", "Role", "Concentration (95 % interval)", "Flags", "Sequence", "Instrument", "Time".
std::array<std::string, kResultsColumns> ResultsColumnTitles();
// The store's order for a column of the table.
ResultColumn OrderColumnOf(int column);
// A cell's text: the concentration with its interval ("1.020e-04 (9.800e-05 .. 1.060e-04)"),
// the flags separated by ", ", the time as the store writes it (StoreTimeText).
std::string ResultCellText(const StoredResult& result, int column);

// What the table tells the window's view of it.
class ResultsTableView {
 public:
  virtual ~ResultsTableView() = default;
  // The rows are others now (a new filter, order or count): every row to be shown again.
  virtual void TableReset() = 0;
  // Rows first .. last (inclusive) have come.
  virtual void RowsArrived(std::int64_t first, std::int64_t last) = 0;
  // Status() says something else.
  virtual void StatusChanged() = 0;
};

class ResultsTable {
 public:
  static constexpr std::int64_t kPageRows = 200;
  static constexpr std::size_t kKeptPages = 25;

  explicit ResultsTable(StoreService& store);
  void SetView(ResultsTableView* view) { view_ = view; }

  // The results that pass filter, in order: the rows shown before are let go and the
  // count and first page asked for.
  void Show(const ResultFilter& filter, const ResultOrder& order);
  // The same filter asked again, the qc verdicts made afresh (the store may hold more).
  void Reload();
  // What Reload asks for, set without asking the store.
  void Preset(const ResultFilter& filter, const ResultOrder& order) {
    filter_ = filter;
    order_ = order;
  }
  const ResultFilter& filter() const { return filter_; }
  const ResultOrder& order() const { return order_; }

  // The rows known so far: 0 until the count has come.
  std::int64_t RowCount() const { return count_; }
  bool Counted() const { return counted_; }
  // The row's result when its page has come; else null, and its page is asked for.
  const StoredResult* Row(std::int64_t row);
  // The cell's text; "..." while its page is on its way.
  std::string Cell(std::int64_t row, int column);
  // "22,210 results", "Reading the results store...", or why the store could not be read.
  std::string Status() const;
  bool Waiting() const { return !counted_ || pending_.has_value(); }
  const std::string& error() const { return error_; }

  // The questions' verdicts, for works that list results beside the table's (export,
  // print); to be used on the store's thread only.
  std::shared_ptr<JudgedResults> judged() const { return judged_; }

 private:
  void Ask(const ResultFilter& filter, const ResultOrder& order, bool forget);
  void AskPage(std::int64_t page);
  void AskWanted();
  void Keep(std::int64_t page, std::vector<StoredResult> rows);
  void Failed(const SqlOutcome& outcome);

  StoreService& store_;
  ResultsTableView* view_ = nullptr;
  std::shared_ptr<JudgedResults> judged_;
  ResultFilter filter_;
  ResultOrder order_;
  std::uint64_t generation_ = 0;
  bool counted_ = false;
  std::int64_t count_ = 0;
  std::string error_;
  std::map<std::int64_t, std::vector<StoredResult>> pages_;
  std::list<std::int64_t> used_;  // the pages kept, the most recently used first
  std::optional<std::int64_t> pending_;
  std::optional<std::int64_t> wanted_;
  // Answers that come after the table is gone find this expired.
  std::shared_ptr<int> life_;
};

}  // namespace marvane
