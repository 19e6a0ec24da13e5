#include "analysis/peak_heights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "calibration/calibration_file.h"
#include "config/method_axes.h"
#include "data/data_file.h"
#include "schedule/valve_program.h"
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
  const std::string found = analysis.thresholdMv > 0 ? "threshold " + ShortestNumberText(analysis.thresholdMv) + " mV"
                                                     : "cut-off " + FixedText(analysis.cutOffLevel, 0, 0) + " %";
  return "width " + FixedText(analysis.peakWidth, 0, 1) + " s, " + found + ", " +
         (analysis.calculatedHeight ? "calculated" : "maximum") +
         (analysis.heights == HeightRule::Baseline ? ", above the baseline" : "");
}

double BaselineLevel(std::span<const double> values, bool rising) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t span = std::min<std::size_t>(kBaselineRun, values.size());
  double best = 0;
  for (std::size_t i = 0; i + span <= values.size(); ++i) {
    double sum = 0;
    for (std::size_t k = i; k < i + span; ++k) sum += values[k];
    const double mean = sum / static_cast<double>(span);
    if (i == 0 || (rising ? mean < best : mean > best)) best = mean;
  }
  return best;
}

std::optional<std::vector<double>> CalibrationPeakHeights(const PointSeries& series, double potentialShift,
                                                          double axisMagnitude, const PeakHeightAnalysis& analysis,
                                                          int direction) {
  // Today's factors of the cut-off level (AnalysePeaks): 1.2 and 0.8 % of the magnitude a
  // percent; an absolute threshold keeps the same proportion.
  const double high =
      analysis.thresholdMv > 0 ? analysis.thresholdMv : analysis.cutOffLevel * 0.012 * axisMagnitude * 1000.0;
  const double low = high * (2.0 / 3.0);
  const bool baseline = analysis.heights == HeightRule::Baseline;
  const double way = baseline ? direction : 0;
  const std::size_t n = series.size();
  // The shifted potentials in mV and the times, read once: the walks below visit each
  // point up to three times.
  std::vector<double> mv(n), seconds(n);
  for (std::size_t k = 0; k < n; ++k) {
    mv[k] = (series[k].v() + potentialShift) * 1000.0;
    seconds[k] = series[k].t();
  }
  const auto u = [&](std::size_t i) { return mv[i]; };
  const auto t = [&](std::size_t i) { return seconds[i]; };

  std::vector<double> heights;
  std::vector<double> window;
  std::size_t from = 0;  // the first point that may lie in the baseline window
  double sum = 0;        // of u over [from, i)
  std::size_t i = 0;
  while (i < n) {
    // The plain mean follows the carrier; it only decides where peaks start.
    while (from < i && t(from) < t(i) - kBaselineWindowSeconds) sum -= u(from++);
    const double reference = !baseline ? 0.0 : from < i ? sum / static_cast<double>(i - from) : u(i);
    const bool away = way == 0 ? std::fabs(u(i) - reference) > high : (u(i) - reference) * way > high;
    if (!away || (baseline && from == i)) {
      sum += u(i);
      ++i;
      continue;
    }
    double level = 0;
    if (baseline) {
      window.clear();
      for (std::size_t k = from; k < i; ++k) window.push_back(u(k));
      level = BaselineLevel(window, u(i) > reference);
    }
    std::size_t maxIndex = i;
    std::size_t j = i;
    while (j + 1 < n && !(std::fabs(u(j + 1) - level) < low)) {
      ++j;
      if (std::fabs(u(j) - level) > std::fabs(u(maxIndex) - level)) maxIndex = j;
    }
    // As the report does: the parabola's vertex where it has one, else the maximum; a fit
    // without solution ends the analysis.
    double height = u(maxIndex) - level;
    if (analysis.calculatedHeight) {
      const PeakFitResult fit = PeakFit(series, potentialShift - level / 1000.0, maxIndex);
      if (fit.outcome == PeakFitOutcome::Failed) return std::nullopt;
      if (fit.outcome == PeakFitOutcome::Fitted) height = fit.vertex.height * 1000.0;
    }
    heights.push_back(height);
    // The baseline starts afresh after the peak's end.
    i = j + 1;
    from = i;
    sum = 0;
  }
  return heights;
}

int RunInjections(const MethodRecord& method, double duration) {
  CompiledValves valves;
  if (!CompileValveProgram(method.valveProgram, valves) || !(valves.cycleTime > 0) || !(duration >= 0)) return 0;
  const double begun = std::floor(duration / valves.cycleTime) + 1;
  const double limit = valves.cycleCount > 0 ? valves.cycleCount : begun;
  return static_cast<int>(std::min(begun, limit));
}

int PeakDirection(const Calibration& calibration) {
  if (calibration.analysis.heights != HeightRule::Baseline) return 0;
  return calibration.charge < 0 ? -1 : 1;
}

RunPeaks TakeRunPeaks(const std::filesystem::path& file, const PeakHeightAnalysis& analysis, int direction) {
  DataFileReader reader;
  return TakeRunPeaks(reader, file, analysis, direction);
}

RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const PeakHeightAnalysis& analysis,
                      int direction) {
  RunPeaks run;
  const ReadResult& read = reader.Read(file);
  if (!read) {
    run.error = read.error;  // the sentence naming the file and what is wrong
    return run;
  }
  MethodAxes axes = DefaultAxes();
  ParseMethodAxes(read.data.method, axes);
  const PointSeries& series = reader.series();
  const double shift = read.data.method.potentialShift.ToDouble();
  if (series.size() > 0)
    run.injections = RunInjections(read.data.method, series[series.size() - 1].t() - series[0].t());
  const auto failed = [&] {
    run.error = "the peak analysis of " + file.filename().string() + " ends with \"" + kCalculationErrorText +
                "\" (points of a peak at one time)";
    return run;
  };
  if (analysis.heights == HeightRule::Zero && analysis.thresholdMv == 0) {
    const PeakReport report = AnalysePeaks(series, shift, axes.time, axes.potential, ReportParametersOf(analysis));
    if (report.outcome == PeakAnalysisOutcome::CalculationError) return failed();
    run.heights.reserve(report.peaks.size());
    for (const Peak& p : report.peaks) run.heights.push_back(p.height * 1000.0);
  } else {
    std::optional<std::vector<double>> heights =
        CalibrationPeakHeights(series, shift, axes.potential.magnitude, analysis, direction);
    if (!heights) return failed();
    run.heights = std::move(*heights);
  }
  run.ok = true;
  return run;
}

RunPeaks TakeRunPeaks(const std::filesystem::path& file, const Calibration& calibration) {
  return TakeRunPeaks(file, calibration.analysis, PeakDirection(calibration));
}

RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration) {
  return TakeRunPeaks(reader, file, calibration.analysis, PeakDirection(calibration));
}

bool SelectHeights(const RunPeaks& run, std::size_t index, CalibrationEntry& entry, std::string& error) {
  if (!run.ok) {
    error = EntryLabel(index, entry) + ": " + run.error;
    return false;
  }
  if (entry.peakNumbers.empty()) {
    entry.heights = run.heights;
    entry.injections = run.injections;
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
  entry.injections = run.injections;
  return true;
}

std::vector<std::string> TakePeakHeights(Calibration& calibration) {
  std::vector<std::string> errors(calibration.entries.size());
  // Standards and samples often share a run (several cycles of one file); read it once.
  std::map<std::string, RunPeaks> runs;
  // One reader a thread, kept: every calibration the thread takes reads its runs into the
  // same buffers (some 0.9 MB for runs of a full 16300 points), so that taking the
  // heights again, as the windows do on every change, maps no memory afresh.
  thread_local DataFileReader reader;
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    CalibrationEntry& entry = calibration.entries[i];
    auto found = runs.find(entry.filePath);
    if (found == runs.end())
      found = runs.emplace(entry.filePath, TakeRunPeaks(reader, entry.filePath, calibration)).first;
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
