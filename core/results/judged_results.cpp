#include "results/judged_results.h"

#include <algorithm>

#include "common/csv_field.h"
#include "results/control_chart.h"
#include "sequence/sequence_results.h"

namespace marvane {

bool RejectedChecks::Has(std::int64_t id) const { return std::binary_search(ids.begin(), ids.end(), id); }

StoreAnswer<RejectedChecks> FindRejectedChecks(ResultsStore& store) {
  StoreAnswer<RejectedChecks> answer;
  auto charts = store.CheckCharts();
  if (!charts) {
    answer.outcome = charts.outcome;
    return answer;
  }
  for (const CheckChartEntry& entry : charts.value) {
    const ControlChart chart = BuildControlChart(store, entry.name, entry.knownConcentration);
    if (!chart.ok) {
      // Too few results for limits judge nothing; a store that cannot be read fails all.
      if (!chart.read) {
        answer.outcome = chart.read;
        return answer;
      }
      continue;
    }
    for (std::size_t i = 0; i < chart.points.size(); ++i)
      if (chart.verdicts.Rejected(i)) answer.value.ids.push_back(chart.points[i].resultId);
  }
  std::sort(answer.value.ids.begin(), answer.value.ids.end());
  return answer;
}

std::string ListedFlags(const StoredResult& result, const RejectedChecks& rejected) {
  const std::string& flags = result.record.result.flags;
  if (!rejected.Has(result.id)) return flags;
  return flags.empty() ? std::string(kQcRejectFlag) : flags + ";" + kQcRejectFlag;
}

ResultFilter StoreFilterOf(ResultFilter filter, const RejectedChecks& rejected) {
  if (filter.flag != kQcRejectFlag) return filter;
  filter.flag.clear();
  if (filter.ids) {
    std::vector<std::int64_t> both;
    std::vector<std::int64_t> asked = *filter.ids;
    std::sort(asked.begin(), asked.end());
    std::set_intersection(asked.begin(), asked.end(), rejected.ids.begin(), rejected.ids.end(),
                          std::back_inserter(both));
    filter.ids = std::move(both);
  } else {
    filter.ids = rejected.ids;
  }
  return filter;
}

SqlOutcome JudgedResults::Judge(ResultsStore& store) {
  if (rejected_) return {};
  auto found = FindRejectedChecks(store);
  if (!found) return found.outcome;
  rejected_ = std::move(found.value);
  return {};
}

StoreAnswer<std::vector<StoredResult>> JudgedResults::Results(ResultsStore& store, const ResultFilter& filter,
                                                              const ResultOrder& order, std::int64_t offset,
                                                              std::int64_t limit) {
  StoreAnswer<std::vector<StoredResult>> answer;
  if (answer.outcome = Judge(store); !answer.outcome) return answer;
  answer = store.Results(StoreFilterOf(filter, *rejected_), order, offset, limit);
  for (StoredResult& r : answer.value) r.record.result.flags = ListedFlags(r, *rejected_);
  return answer;
}

StoreAnswer<std::int64_t> JudgedResults::Count(ResultsStore& store, const ResultFilter& filter) {
  StoreAnswer<std::int64_t> answer;
  if (answer.outcome = Judge(store); !answer.outcome) return answer;
  return store.CountResults(StoreFilterOf(filter, *rejected_));
}

std::string ListedResultsCsvHeader() { return std::string(kResultsHeader) + ",sequence,instrument,time\r\n"; }

std::string ListedResultCsvRecord(const StoredResult& r) {
  return ResultCsvRecord(r.record.result) + ',' + CsvField(SpreadsheetText(r.sequence)) + ',' +
         CsvField(SpreadsheetText(r.instrument)) + ',' + StoreTimeText(r.time) + "\r\n";
}

}  // namespace marvane
