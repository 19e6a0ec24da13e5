#include "results_window/results_table.h"

#include <algorithm>
#include <cmath>

#include "calibration/calibration_report.h"
#include "results_window/store_thread.h"

namespace marvane {

namespace {

struct FirstPage {
  std::int64_t count = 0;
  std::vector<StoredResult> rows;
};

}  // namespace

std::string CountText(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return n < 0 ? "-" + digits : digits;
}

std::array<std::string, kResultsColumns> ResultsColumnTitles() {
  return {"Sample", "Role", "Concentration (95 % interval)", "Flags", "Sequence", "Instrument", "Time"};
}

ResultColumn OrderColumnOf(int column) {
  switch (column) {
    case kResultsSample:
      return ResultColumn::Name;
    case kResultsRole:
      return ResultColumn::Role;
    case kResultsConcentration:
      return ResultColumn::Concentration;
    case kResultsFlags:
      return ResultColumn::Flags;
    case kResultsSequence:
      return ResultColumn::SequenceName;
    case kResultsInstrument:
      return ResultColumn::Instrument;
    default:
      return ResultColumn::Time;
  }
}

std::string ResultCellText(const StoredResult& result, int column) {
  const ResultRow& r = result.record.result;
  switch (column) {
    case kResultsSample:
      return r.name;
    case kResultsRole:
      return RoleName(r.role);
    case kResultsConcentration: {
      const std::string value = ConcentrationText(r.concentration);
      return std::isfinite(r.low) && std::isfinite(r.concentration) ? value + " (" + IntervalText(r.low, r.high) + ")"
                                                                    : value;
    }
    case kResultsFlags: {
      std::string text;
      for (char c : r.flags) text += c == ';' ? std::string(", ") : std::string(1, c);
      return text;
    }
    case kResultsSequence:
      return result.sequence;
    case kResultsInstrument:
      return result.instrument;
    case kResultsTime:
      return StoreTimeText(result.time);
    default:
      return {};
  }
}

ResultsTable::ResultsTable(StoreService& store)
    : store_(store), judged_(std::make_shared<JudgedResults>()), life_(std::make_shared<int>(0)) {}

void ResultsTable::Show(const ResultFilter& filter, const ResultOrder& order) { Ask(filter, order, false); }

void ResultsTable::Reload() { Ask(filter_, order_, true); }

void ResultsTable::Ask(const ResultFilter& filter, const ResultOrder& order, bool forget) {
  filter_ = filter;
  order_ = order;
  const std::uint64_t generation = ++generation_;
  counted_ = false;
  count_ = 0;
  error_.clear();
  pages_.clear();
  used_.clear();
  pending_ = 0;
  wanted_.reset();
  if (view_) {
    view_->TableReset();
    view_->StatusChanged();
  }
  std::shared_ptr<JudgedResults> judged = judged_;
  std::weak_ptr<int> life = life_;
  AskStore<FirstPage>(
      store_,
      [judged, filter, order, forget](ResultsStore& store) {
        StoreAnswer<FirstPage> answer;
        if (forget) judged->Forget();
        auto count = judged->Count(store, filter);
        if (!count) {
          answer.outcome = count.outcome;
          return answer;
        }
        auto rows = judged->Results(store, filter, order, 0, kPageRows);
        answer.outcome = rows.outcome;
        answer.value = FirstPage{count.value, std::move(rows.value)};
        return answer;
      },
      [this, life, generation](StoreAnswer<FirstPage>& answer) {
        if (life.expired() || generation != generation_) return;
        pending_.reset();
        if (!answer) return Failed(answer.outcome);
        counted_ = true;
        count_ = answer.value.count;
        Keep(0, std::move(answer.value.rows));
        if (view_) {
          view_->TableReset();
          view_->StatusChanged();
        }
        AskWanted();
      });
}

void ResultsTable::AskPage(std::int64_t page) {
  pending_ = page;
  const std::uint64_t generation = generation_;
  std::shared_ptr<JudgedResults> judged = judged_;
  std::weak_ptr<int> life = life_;
  AskStore<std::vector<StoredResult>>(
      store_,
      [judged, filter = filter_, order = order_, page](ResultsStore& store) {
        return judged->Results(store, filter, order, page * kPageRows, kPageRows);
      },
      [this, life, generation, page](StoreAnswer<std::vector<StoredResult>>& answer) {
        if (life.expired() || generation != generation_) return;
        pending_.reset();
        if (!answer) return Failed(answer.outcome);
        const auto rows = static_cast<std::int64_t>(answer.value.size());
        Keep(page, std::move(answer.value));
        if (view_ && rows > 0) view_->RowsArrived(page * kPageRows, page * kPageRows + rows - 1);
        AskWanted();
        if (view_) view_->StatusChanged();
      });
}

void ResultsTable::AskWanted() {
  if (!wanted_) return;
  const std::int64_t page = *wanted_;
  wanted_.reset();
  if (!pages_.contains(page)) AskPage(page);
}

void ResultsTable::Keep(std::int64_t page, std::vector<StoredResult> rows) {
  pages_[page] = std::move(rows);
  used_.remove(page);
  used_.push_front(page);
  while (used_.size() > kKeptPages) {
    pages_.erase(used_.back());
    used_.pop_back();
  }
}

void ResultsTable::Failed(const SqlOutcome& outcome) {
  error_ = StoreFailureText(outcome);
  if (view_) view_->StatusChanged();
}

const StoredResult* ResultsTable::Row(std::int64_t row) {
  if (row < 0 || row >= count_) return nullptr;
  const std::int64_t page = row / kPageRows;
  const auto found = pages_.find(page);
  if (found != pages_.end()) {
    if (used_.front() != page) {
      used_.remove(page);
      used_.push_front(page);
    }
    const auto at = static_cast<std::size_t>(row % kPageRows);
    return at < found->second.size() ? &found->second[at] : nullptr;
  }
  // After a failure nothing more is asked until the table is shown again, so that a store
  // that does not answer is not asked once a repaint.
  if (!error_.empty()) return nullptr;
  if (pending_) {
    if (*pending_ != page) wanted_ = page;
  } else {
    AskPage(page);
  }
  return nullptr;
}

std::string ResultsTable::Cell(std::int64_t row, int column) {
  const StoredResult* result = Row(row);
  return result ? ResultCellText(*result, column) : std::string("...");
}

std::string ResultsTable::Status() const {
  if (!error_.empty()) return error_;
  if (!counted_) return "Reading the results store...";
  if (count_ == 0) return "No results match.";
  return CountText(count_) + (count_ == 1 ? " result" : " results");
}

}  // namespace marvane
