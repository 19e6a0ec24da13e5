#include "analysis/peak_heights.h"

#include <charconv>
#include <map>
#include <set>

#include "calibration/calibration_file.h"
#include "config/method_axes.h"
#include "data/data_file.h"
#include "units/value_text.h"

namespace marvane {

ReportParameters ReportParametersOf(const PeakHeightAnalysis& analysis) {
  return {analysis.peakWidth, analysis.cutOffLevel,
          analysis.calculatedHeight ? kPeakHeightCalculated : kPeakHeightMaximum};
}

PeakHeightAnalysis AnalysisOf(const ReportParameters& parameters) {
  return {parameters.peakWidth, parameters.cutOffLevel, parameters.peakHeightMethod == kPeakHeightCalculated};
}

std::string AnalysisText(const PeakHeightAnalysis& analysis) {
  return "width " + FixedText(analysis.peakWidth, 0, 1) + " s, cut-off " + FixedText(analysis.cutOffLevel, 0, 0) +
         " %, " + (analysis.calculatedHeight ? "calculated" : "maximum");
}

RunPeaks TakeRunPeaks(const std::filesystem::path& file, const PeakHeightAnalysis& analysis) {
  RunPeaks run;
  const ReadResult read = ReadDataFile(file);
  if (!read) {
    run.error = read.error;  // the sentence naming the file and what is wrong
    return run;
  }
  MethodAxes axes = DefaultAxes();
  ParseMethodAxes(read.data.method, axes);
  const PeakReport report = AnalysePeaks(read.data.ToSeries(), read.data.method.potentialShift.ToDouble(), axes.time,
                                         axes.potential, ReportParametersOf(analysis));
  if (report.outcome == PeakAnalysisOutcome::CalculationError) {
    run.error = "the peak analysis of " + file.filename().string() + " ends with \"" + kCalculationErrorText +
                "\" (points of a peak at one time)";
    return run;
  }
  run.heights.reserve(report.peaks.size());
  for (const Peak& p : report.peaks) run.heights.push_back(p.height * 1000.0);
  run.ok = true;
  return run;
}

bool SelectHeights(const RunPeaks& run, std::size_t index, CalibrationEntry& entry, std::string& error) {
  if (!run.ok) {
    error = EntryLabel(index, entry) + ": " + run.error;
    return false;
  }
  if (entry.peakNumbers.empty()) {
    entry.heights = run.heights;
    return true;
  }
  std::vector<double> heights;
  heights.reserve(entry.peakNumbers.size());
  for (int number : entry.peakNumbers) {
    if (number < 1 || static_cast<std::size_t>(number) > run.heights.size()) {
      const std::size_t count = run.heights.size();
      error = EntryLabel(index, entry) + ": the run has " +
              (count == 1 ? std::string("1 peak") : std::to_string(count) + " peaks") + "; there is no peak " +
              std::to_string(number) + ".";
      return false;
    }
    heights.push_back(run.heights[static_cast<std::size_t>(number) - 1]);
  }
  entry.heights = std::move(heights);
  return true;
}

std::vector<std::string> TakePeakHeights(Calibration& calibration) {
  std::vector<std::string> errors(calibration.entries.size());
  // Standards and samples often share a run (several cycles of one file); read it once.
  std::map<std::string, RunPeaks> runs;
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    CalibrationEntry& entry = calibration.entries[i];
    auto found = runs.find(entry.filePath);
    if (found == runs.end())
      found = runs.emplace(entry.filePath, TakeRunPeaks(entry.filePath, calibration.analysis)).first;
    if (!SelectHeights(found->second, i, entry, errors[i])) entry.heights.clear();
  }
  return errors;
}

bool ParsePeakList(std::string_view text, std::vector<int>& peaks, std::string& error) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  std::size_t last = text.size();
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  const std::string_view trimmed = text.substr(first, last - first);
  if (trimmed.empty() || trimmed == "all") {
    peaks.clear();
    return true;
  }
  std::vector<int> numbers;
  std::set<int> seen;
  std::size_t i = 0;
  while (i < trimmed.size()) {
    if (blank(trimmed[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < trimmed.size() && !blank(trimmed[end])) ++end;
    const std::string_view item = trimmed.substr(i, end - i);
    int number = 0;
    const auto [stop, ec] = std::from_chars(item.data(), item.data() + item.size(), number);
    if (ec != std::errc() || stop != item.data() + item.size() || number < 1 || number > kMaxPeakNumber) {
      error = "The peaks must be \"all\" or peak numbers from 1 to " + std::to_string(kMaxPeakNumber) +
              " separated by commas; \"" + std::string(item) + "\" is not one.";
      return false;
    }
    if (!seen.insert(number).second) {
      error = "The peak " + std::to_string(number) + " is given twice.";
      return false;
    }
    numbers.push_back(number);
    i = end;
  }
  peaks = std::move(numbers);
  return true;
}

std::string PeakListText(const std::vector<int>& peaks) {
  if (peaks.empty()) return "all";
  std::string text;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(peaks[i]);
  }
  return text;
}

}  // namespace marvane
