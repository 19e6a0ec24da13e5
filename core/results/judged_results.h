#pragma once
// The results as the results window and marvane-tool list them: the store's rows, with the
// flag qc_reject added to every check result that breaks a rejecting Westgard rule on its
// control chart (BuildControlChart), and qc_reject taken as a filter like the flags the
// sequence wrote. The verdicts depend on every chart's points and limits, so they are
// made once, at the first question, and kept until Forget (new results, limits saved).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/results_store.h"

namespace marvane {

inline constexpr const char* kQcRejectFlag = "qc_reject";

// The check results that break a rejecting rule: their ids, in order.
struct RejectedChecks {
  std::vector<std::int64_t> ids;
  bool Has(std::int64_t id) const;
};

// Every chart of the store judged (CheckCharts, then BuildControlChart of each); a chart
// with too few results for its limits rejects nothing.
StoreAnswer<RejectedChecks> FindRejectedChecks(ResultsStore& store);

// The flags of a result as listed: its own, then qc_reject where rejected holds its id.
std::string ListedFlags(const StoredResult& result, const RejectedChecks& rejected);

// The filter the store runs for a listed one: the flag qc_reject becomes the rejected
// checks' ids, every other flag stays the store's.
ResultFilter StoreFilterOf(ResultFilter filter, const RejectedChecks& rejected);

class JudgedResults {
 public:
  // As ResultsStore::Results and CountResults, for the listed flags.
  StoreAnswer<std::vector<StoredResult>> Results(ResultsStore& store, const ResultFilter& filter,
                                                 const ResultOrder& order, std::int64_t offset, std::int64_t limit);
  StoreAnswer<std::int64_t> Count(ResultsStore& store, const ResultFilter& filter);
  // The verdicts are made again at the next question.
  void Forget() { rejected_.reset(); }

 private:
  SqlOutcome Judge(ResultsStore& store);
  std::optional<RejectedChecks> rejected_;
};

// The CSV of listed results: results.csv's header (kResultsHeader) with
// ",sequence,instrument,time" after it, and a record a result with its sequence's name, its
// host and its time (StoreTimeText); text fields guarded for spreadsheets
// (SpreadsheetText). Lines end with CR LF.
std::string ListedResultsCsvHeader();
std::string ListedResultCsvRecord(const StoredResult& result);

}  // namespace marvane
