#include "results_window/audit_table.h"

#include "results_window/store_thread.h"

namespace marvane {

std::array<std::string, kAuditColumns> AuditColumnTitles() {
  return {"No.", "Time", "Account", "Printed name", "Action", "Object", "Item", "Old value", "New value", "Reason"};
}

std::string AuditValueText(const std::optional<std::string>& value) {
  if (!value) return {};
  return value->empty() ? std::string("(empty)") : *value;
}

std::string AuditCellText(const AuditEntry& e, int column) {
  switch (column) {
    case kAuditNumber:
      return std::to_string(e.seq);
    case kAuditTime:
      return StoreTimeText(e.time);
    case kAuditAccount:
      return e.account;
    case kAuditName:
      return e.authorName;
    case kAuditAction:
      return AuditActionName(e.action);
    case kAuditObject:
      return e.file.empty() ? std::string(AuditObjectName(e.object))
                            : std::string(AuditObjectName(e.object)) + " " + e.file;
    case kAuditItem:
      return e.item;
    case kAuditOldValue:
      return AuditValueText(e.oldValue);
    case kAuditNewValue:
      return AuditValueText(e.newValue);
    case kAuditReason:
      return e.reason;
    default:
      return {};
  }
}

AuditTable::AuditTable(StoreService& store) : store_(store), life_(std::make_shared<int>(0)) {}

void AuditTable::Show(FilterMaker filter) {
  filter_ = std::move(filter);
  ++generation_;
  entries_.clear();
  error_.clear();
  answered_ = false;
  reloadWanted_ = false;
  if (view_) {
    view_->TableReset();
    view_->StatusChanged();
  }
  Ask(true);
}

void AuditTable::Reload() {
  if (!filter_) return;
  if (pending_) {
    reloadWanted_ = true;
    return;
  }
  Ask(!answered_);
}

void AuditTable::Ask(bool afresh) {
  pending_ = true;
  const std::uint64_t generation = generation_;
  std::optional<std::int64_t> after;
  if (!afresh && !entries_.empty()) after = entries_.back().seq;
  std::weak_ptr<int> life = life_;
  AskStore<std::vector<AuditEntry>>(
      store_,
      [filter = filter_, after](ResultsStore& store) {
        AuditFilter f = filter();
        f.afterSeq = after;
        return store.AuditEntries(f);
      },
      [this, life, generation, afresh](StoreAnswer<std::vector<AuditEntry>>& answer) {
        if (life.expired() || generation != generation_) return;
        pending_ = false;
        if (!answer) {
          // The rows shown stay; the status says why no more came.
          error_ = StoreFailureText(answer.outcome);
          reloadWanted_ = false;
          if (view_) view_->StatusChanged();
          return;
        }
        error_.clear();
        if (afresh) {
          entries_ = std::move(answer.value);
          answered_ = true;
          if (view_) view_->TableReset();
        } else {
          const auto first = static_cast<std::int64_t>(entries_.size());
          for (AuditEntry& e : answer.value)
            if (entries_.empty() || e.seq > entries_.back().seq) entries_.push_back(std::move(e));
          if (view_ && RowCount() > first) view_->RowsArrived(first, RowCount() - 1);
        }
        if (view_) view_->StatusChanged();
        if (reloadWanted_) {
          reloadWanted_ = false;
          Ask(false);
        }
      });
}

const AuditEntry* AuditTable::Row(std::int64_t row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return &entries_[static_cast<std::size_t>(row)];
}

std::string AuditTable::Cell(std::int64_t row, int column) const {
  const AuditEntry* e = Row(row);
  return e ? AuditCellText(*e, column) : std::string();
}

std::string AuditTable::Status() const {
  if (!error_.empty()) return error_;
  if (!filter_) return "Choose what the audit trail is shown of, then Show.";
  if (!answered_) return "Reading the audit trail...";
  if (entries_.empty()) return "No entries match.";
  return CountText(RowCount()) + (RowCount() == 1 ? " entry" : " entries");
}

}  // namespace marvane
