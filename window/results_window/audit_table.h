#pragma once
// The results window's audit trail: the store's entries that pass a filter, in the order
// of their numbers, each question on the store's thread (StoreService). The trail only
// grows at its end, so the same filter asked again takes only the entries numbered after
// the last one shown and tells them to the view as rows that arrived after the others;
// another filter lets the rows go and tells the view that the table is another.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audit/audit_entry.h"
#include "results/results_store.h"
#include "results_window/results_table.h"
#include "results_window/store_service.h"

namespace marvane {

enum AuditTableColumn : int {
  kAuditNumber,
  kAuditTime,
  kAuditAccount,
  kAuditName,
  kAuditAction,
  kAuditObject,
  kAuditItem,
  kAuditOldValue,
  kAuditNewValue,
  kAuditReason,
  kAuditColumns
};

// "No.", "Time", "Account", "Printed name", "Action", "Object", "Item", "Old value",
// "New value", "Reason".
std::array<std::string, kAuditColumns> AuditColumnTitles();
// A value as the table shows it: "" where there is none, "(empty)" for an empty text.
std::string AuditValueText(const std::optional<std::string>& value);
// A cell's text: the time in UTC with its offset as the store writes it (StoreTimeText),
// the object's word with its file ("calibration /lab/river.cal"), the values by
// AuditValueText.
std::string AuditCellText(const AuditEntry& entry, int column);

class AuditTable {
 public:
  // The filter of what is shown, made on the store's thread each time it is asked (the
  // documents of a calibration's record are looked for on the disk there).
  using FilterMaker = std::function<AuditFilter()>;

  explicit AuditTable(StoreService& store);
  // Told TableReset when the rows are others, RowsArrived for entries added after the
  // last row, StatusChanged when Status says something else.
  void SetView(ResultsTableView* view) { view_ = view; }

  // The entries filter makes: the rows shown are let go and every entry that passes is
  // asked for.
  void Show(FilterMaker filter);
  // The same filter again: the entries numbered after the last one shown are asked for
  // and added (all of them where the last question failed). Nothing before a Show; while
  // a question is out, asked once more after its answer.
  void Reload();
  bool Shown() const { return static_cast<bool>(filter_); }

  std::int64_t RowCount() const { return static_cast<std::int64_t>(entries_.size()); }
  const AuditEntry* Row(std::int64_t row) const;
  std::string Cell(std::int64_t row, int column) const;
  const std::vector<AuditEntry>& entries() const { return entries_; }
  bool Waiting() const { return pending_; }
  // "Reading the audit trail...", "No entries match.", "12 entries", or why the store
  // could not be read.
  std::string Status() const;

 private:
  void Ask(bool afresh);

  StoreService& store_;
  ResultsTableView* view_ = nullptr;
  FilterMaker filter_;
  std::vector<AuditEntry> entries_;
  std::uint64_t generation_ = 0;
  bool pending_ = false;
  bool reloadWanted_ = false;
  bool answered_ = false;  // the entries of this filter have come once
  std::string error_;
  // Answers that come after the table is gone find this expired.
  std::shared_ptr<int> life_;
};

}  // namespace marvane
