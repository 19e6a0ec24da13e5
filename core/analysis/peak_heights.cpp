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
#include "units/nernst.h"
#include "units/value_text.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An excursion began at the last point that lies within this share of the threshold of
// the carrier's lowest point before it (the highest, for a fall): the carrier's noise and
// drift move it by less, an excursion's rise by more.
constexpr double kBeginShare = 0.05;

}  // namespace

// Drops the absolute threshold and the height rule, which the report's parameters cannot express,
// so the result describes the analysis fully only when heights count from zero and no threshold is
// set.
ReportParameters ReportParametersOf(const PeakHeightAnalysis& analysis) {
  return {analysis.peakWidth, analysis.cutOffLevel,
          analysis.calculatedHeight ? kPeakHeightCalculated : kPeakHeightMaximum};
}

// The fields not listed keep their defaults. Any method other than the calculated one becomes the
// maximum, as in AnalysePeaks.
PeakHeightAnalysis AnalysisOf(const ReportParameters& parameters) {
  return {parameters.peakWidth, parameters.cutOffLevel, parameters.peakHeightMethod == kPeakHeightCalculated};
}

std::string AnalysisText(const PeakHeightAnalysis& analysis) {
  const std::string found = analysis.thresholdMv > 0 ? "threshold " + ShortestNumberText(analysis.thresholdMv) + " mV"
                                                     : "cut-off " + FixedText(analysis.cutOffLevel, 0, 0) + " %";
  return "width " + FixedText(analysis.peakWidth, 0, 1) + " s, " + found + ", " +
         (analysis.calculatedHeight ? "calculated" : "maximum") +
         (analysis.heights == HeightRule::Baseline   ? ", above the baseline"
          : analysis.heights == HeightRule::Activity ? ", in the activity scale"
                                                     : "");
}

double BaselineLevel(std::span<const double> values, bool rising) {
  if (values.empty()) return kNaN;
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

double ActivityHeight(std::span<const double> times, std::span<const double> values, double carrier, double peakTime,
                      double peakValue, double slope) {
  if (slope == 0 || times.empty() || times.size() != values.size()) return kNaN;
  const auto excess = [&](double mv) { return std::pow(10.0, (mv - carrier) / slope) - 1.0; };
  // log(tail) = a + b (t - t0) by weighted least squares, t0 the excursion's start.
  const double t0 = times.back();
  double sw = 0, st = 0, sl = 0, stt = 0, stl = 0;
  int used = 0;
  double single = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double e = excess(values[i]);
    if (!(e > 0) || !std::isfinite(e)) continue;
    const double w = e * e;
    const double x = times[i] - t0;
    const double y = std::log(e);
    sw += w;
    st += w * x;
    sl += w * y;
    stt += w * x * x;
    stl += w * x * y;
    single = e;
    ++used;
  }
  double tail = used == 1 ? single : 0.0;
  const double det = sw * stt - st * st;
  if (used >= 2 && det > 0) {
    const double b = (sw * stl - st * sl) / det;
    const double a = (sl - b * st) / sw;
    // A decaying tail is taken to the peak's time; one that does not decay stands.
    tail = std::exp(b < 0 ? a + b * (peakTime - t0) : a);
  }
  const double net = std::pow(10.0, (peakValue - carrier) / slope) - tail;
  if (!(net > 0) || !std::isfinite(net)) return kNaN;
  return slope * std::log10(net);
}

namespace {

// The shifted potentials of a series in mV and its times, read once, with the running
// sums that give the mean of any stretch of points at once.
class Trace {
 public:
  Trace(const PointSeries& series, double shift) {
    const std::size_t n = series.size();
    mv_.resize(n);
    t_.resize(n);
    sum_.resize(n + 1);
    for (std::size_t k = 0; k < n; ++k) {
      mv_[k] = (series[k].v() + shift) * 1000.0;
      t_[k] = series[k].t();
      sum_[k + 1] = sum_[k] + mv_[k];
    }
  }
  std::size_t size() const { return mv_.size(); }
  double u(std::size_t i) const { return mv_[i]; }
  double t(std::size_t i) const { return t_[i]; }
  // The points first .. last, both included.
  double Mean(std::size_t first, std::size_t last) const {
    return (sum_[last + 1] - sum_[first]) / static_cast<double>(last + 1 - first);
  }
  std::span<const double> Values(std::size_t first, std::size_t last) const {
    return {mv_.data() + first, last + 1 - first};
  }
  std::span<const double> Times(std::size_t first, std::size_t last) const {
    return {t_.data() + first, last + 1 - first};
  }
  // The first point from `from` on whose time is at or after time.
  std::size_t FirstAt(double time, std::size_t from) const {
    const auto at = std::lower_bound(t_.begin() + static_cast<std::ptrdiff_t>(from), t_.end(), time);
    return static_cast<std::size_t>(at - t_.begin());
  }
  // The first point of the carrier's window before the point begin: kBaselineWindowSeconds
  // back, none before from.
  std::size_t WindowStart(std::size_t begin, std::size_t from) const {
    return std::min(begin, FirstAt(t(begin) - kBaselineWindowSeconds, from));
  }

 private:
  std::vector<double> mv_, t_, sum_;
};

// An excursion from the carrier: the point that passed the threshold, the last point
// before the potential turned its way, and the way (+1 up, -1 down).
struct Excursion {
  std::size_t start = 0;
  std::size_t begin = 0;
  int way = 1;
};

// The points of a sliding window whose potential no later point of it passes (lower for
// lows, higher for highs), in their order: the window's extreme stands in front.
class Extremes {
 public:
  Extremes(const Trace& trace, int way) : trace_(trace), way_(way) {}
  void Enter(std::size_t j) {
    const double u = trace_.u(j);
    while (items_.size() > head_ && way_ * (trace_.u(items_.back()) - u) >= 0) items_.pop_back();
    items_.push_back(j);
  }
  // Lets the points before back go; true when a point is left.
  bool Leave(std::size_t back) {
    while (items_.size() > head_ && items_[head_] < back) ++head_;
    return items_.size() > head_;
  }
  std::size_t Front() const { return items_[head_]; }

 private:
  const Trace& trace_;
  int way_;
  std::vector<std::size_t> items_;
  std::size_t head_ = 0;
};

// The plain mean of the carrier's window up to a point, its first point followed as the
// point moves (mostly forward), so that it takes no search.
class CarrierMean {
 public:
  CarrierMean(const Trace& trace, std::size_t from) : trace_(trace), from_(from), first_(from) {}
  double UpTo(std::size_t begin) {
    if (begin != last_) {
      const double edge = trace_.t(begin) - kBaselineWindowSeconds;
      while (first_ > from_ && trace_.t(first_ - 1) >= edge) --first_;
      while (first_ < begin && trace_.t(first_) < edge) ++first_;
      if (first_ > begin) first_ = begin;
      mean_ = trace_.Mean(first_, begin);
      last_ = begin;
    }
    return mean_;
  }

 private:
  const Trace& trace_;
  std::size_t from_;
  std::size_t first_;
  std::size_t last_ = static_cast<std::size_t>(-1);
  double mean_ = 0;
};

// A peak found and not yet measured: its carrier's window (windowStart .. begin), its
// top, its way, the carrier's level before it and its potential there (mV).
struct Pending {
  std::size_t windowStart = 0;
  std::size_t begin = 0;
  std::size_t top = 0;
  int way = 1;
  double level = 0;
  double value = 0;
  PeakPlace place;  // injection, phase and startPhase
};

// The heights of a run's peaks once all are found. The run's carrier level is the lowest
// of their carriers' levels (the highest for falling peaks): the level where the carrier
// stands with the least tail left, of the run before or of its own injections. Each
// peak's excess is its level beyond it; the zero and baseline rules measure from each
// peak's own level, the activity rule from the run's carrier with the tail taken off
// (ActivityHeight), a peak that stands on the carrier itself as the baseline rule does.
std::vector<CalibrationPeak> MeasurePending(const Trace& trace, const std::vector<Pending>& found, HeightRule rule,
                                            double slope) {
  std::vector<CalibrationPeak> peaks;
  if (found.empty()) return peaks;
  const int way = found.front().way;
  double carrier = found.front().level;
  for (const Pending& p : found)
    if (way * (p.level - carrier) < 0) carrier = p.level;
  for (const Pending& p : found) {
    CalibrationPeak peak;
    peak.height = p.value - p.level;
    peak.place = p.place;
    if (rule == HeightRule::Zero) {
      peaks.push_back(peak);
      continue;
    }
    peak.place.excess = p.way * (p.level - carrier);
    // A tail dies away towards the carrier: the window before the peak falls (the peak's
    // way) from its start to the level by more than half the excess; a carrier that
    // drifts does not.
    const std::span<const double> window = trace.Values(p.windowStart, p.begin);
    const std::size_t run = std::min(kBaselineRun, window.size());
    double start = 0;
    for (std::size_t k = 0; k < run; ++k) start += window[k] / static_cast<double>(run);
    peak.place.decaying = p.way * (start - p.level) > 0.5 * peak.place.excess;
    if (rule == HeightRule::Activity && p.level != carrier) {
      const double height = ActivityHeight(trace.Times(p.windowStart, p.begin), trace.Values(p.windowStart, p.begin),
                                           carrier, trace.t(p.top), p.value, slope);
      if (std::isfinite(height)) peak.height = height;
    }
    peaks.push_back(peak);
  }
  return peaks;
}

class PeakFinder {
 public:
  PeakFinder(const PointSeries& series, double shift, double axisMagnitude, const PeakHeightAnalysis& analysis,
             const PeakSearch& search)
      : series_(series),
        shift_(shift),
        trace_(series, shift),
        analysis_(analysis),
        search_(search),
        // The report's factor of the cut-off level (AnalysePeaks): 1.2 % of the magnitude a
        // percent; an absolute threshold keeps the same proportion to its end.
        high_(analysis.thresholdMv > 0 ? analysis.thresholdMv : analysis.cutOffLevel * 0.012 * axisMagnitude * 1000.0),
        low_(high_ * (2.0 / 3.0)),
        fromCarrier_(analysis.heights != HeightRule::Zero),
        way_(fromCarrier_ ? search.direction : 0) {}

  std::optional<CalibrationPeakList> Run() {
    CalibrationPeakList list;
    const std::size_t n = trace_.size();
    if (search_.cycleTime > 0 && search_.injections > 0) {
      std::size_t from = 0;  // the carrier's points start here: after the last peak's top
      for (int k = 0; k < search_.injections; ++k) {
        const std::size_t first = std::max(from, trace_.FirstAt(k * search_.cycleTime, 0));
        const std::size_t end =
            k + 1 == search_.injections ? n : std::max(first, trace_.FirstAt((k + 1) * search_.cycleTime, 0));
        const std::optional<Excursion> found = FindStart(first, end, from);
        if (!found) {
          list.emptyInjections.push_back(k + 1);
          continue;
        }
        // The top of the cycle, further while the potential still rises beyond its end.
        std::size_t top = found->start;
        const double level = Level(*found, from);
        for (std::size_t j = found->start; j < end; ++j)
          if (found->way * (trace_.u(j) - trace_.u(top)) > 0) top = j;
        if (top + 1 == end)
          while (top + 1 < n && found->way * (trace_.u(top + 1) - trace_.u(top)) > 0) ++top;
        if (!Add(*found, from, top, level, k + 1)) return std::nullopt;
        from = top + 1;
      }
      list.peaks = MeasurePending(trace_, found_, analysis_.heights, search_.slope);
      return list;
    }
    std::size_t i = 0;
    while (i < n) {
      const std::optional<Excursion> found = FindStart(i, n, i);
      if (!found) break;
      const double level = Level(*found, i);
      std::size_t top = found->start;
      std::size_t j = found->start;
      while (j + 1 < n && !(std::fabs(trace_.u(j + 1) - level) < low_)) {
        ++j;
        if (std::fabs(trace_.u(j) - level) > std::fabs(trace_.u(top) - level)) top = j;
      }
      if (!Add(*found, i, top, level, 0)) return std::nullopt;
      // The carrier is followed afresh after the peak's end.
      i = j + 1;
    }
    list.peaks = MeasurePending(trace_, found_, analysis_.heights, search_.slope);
    return list;
  }

 private:
  // The first excursion that passes the threshold at a point of [first, end), the
  // carrier's points from `from` on.
  std::optional<Excursion> FindStart(std::size_t first, std::size_t end, std::size_t from) const {
    if (first >= end) return std::nullopt;
    if (!fromCarrier_) {
      for (std::size_t i = first; i < end; ++i)
        if (std::fabs(trace_.u(i)) > high_) return Excursion{i, i, trace_.u(i) > 0 ? 1 : -1};
      return std::nullopt;
    }
    // Where an excursion up (down) through the point i began: the last point before i that
    // lies within kBeginShare of the threshold of the lowest (highest) point of the
    // kBaselineWindowSeconds before i. The queues hold the points of that window that a
    // later point has not passed, their extreme in front.
    Extremes lows(trace_, 1), highs(trace_, -1);
    std::size_t back = trace_.FirstAt(trace_.t(first) - kBaselineWindowSeconds, from);
    for (std::size_t j = std::min(back, first); j < first; ++j) {
      if (way_ >= 0) lows.Enter(j);
      if (way_ <= 0) highs.Enter(j);
    }
    const double near = kBeginShare * high_;
    CarrierMean up(trace_, from), down(trace_, from);
    for (std::size_t i = first; i < end; ++i) {
      const double u = trace_.u(i);
      while (back < i && trace_.t(back) < trace_.t(i) - kBaselineWindowSeconds) ++back;
      // The carrier's plain mean up to where the excursion began: the points of its
      // rising edge below the threshold do not lift it.
      if (way_ >= 0 && lows.Leave(back)) {
        const std::size_t low = lows.Front();
        std::size_t begin = i - 1;
        while (begin > low && trace_.u(begin) > trace_.u(low) + near) --begin;
        if (u - up.UpTo(begin) > high_) return Excursion{i, begin, 1};
      }
      if (way_ <= 0 && highs.Leave(back)) {
        const std::size_t top = highs.Front();
        std::size_t begin = i - 1;
        while (begin > top && trace_.u(begin) < trace_.u(top) - near) --begin;
        if (down.UpTo(begin) - u > high_) return Excursion{i, begin, -1};
      }
      if (way_ >= 0) lows.Enter(i);
      if (way_ <= 0) highs.Enter(i);
    }
    return std::nullopt;
  }

  // The carrier's level before the excursion: 0 from zero, else BaselineLevel of its window.
  double Level(const Excursion& e, std::size_t from) const {
    if (!fromCarrier_) return 0.0;
    return BaselineLevel(trace_.Values(trace_.WindowStart(e.begin, from), e.begin), e.way > 0);
  }

  // The peak of the excursion e with its top at the point top, found; false when a
  // calculated height has no solution.
  bool Add(const Excursion& e, std::size_t from, std::size_t top, double level, int injection) {
    Pending p;
    p.windowStart = trace_.WindowStart(e.begin, from);
    p.begin = e.begin;
    p.top = top;
    p.way = e.way;
    p.level = level;
    p.value = trace_.u(top);
    if (analysis_.calculatedHeight) {
      const PeakFitResult fit = PeakFit(series_, shift_ - level / 1000.0, top);
      if (fit.outcome == PeakFitOutcome::Failed) return false;
      if (fit.outcome == PeakFitOutcome::Fitted) p.value = fit.vertex.height * 1000.0 + level;
    }
    const double cycleStart = injection > 0 ? (injection - 1) * search_.cycleTime : 0.0;
    p.place.injection = injection;
    p.place.phase = trace_.t(top) - cycleStart;
    p.place.startPhase = trace_.t(e.begin) - cycleStart;
    found_.push_back(p);
    return true;
  }

  const PointSeries& series_;
  double shift_;
  Trace trace_;
  PeakHeightAnalysis analysis_;
  PeakSearch search_;
  double high_;
  double low_;
  bool fromCarrier_;
  int way_;
  std::vector<Pending> found_;
};

}  // namespace

std::optional<CalibrationPeakList> CalibrationPeaks(const PointSeries& series, double potentialShift,
                                                    double axisMagnitude, const PeakHeightAnalysis& analysis,
                                                    const PeakSearch& search) {
  return PeakFinder(series, potentialShift, axisMagnitude, analysis, search).Run();
}

std::optional<std::vector<double>> CalibrationPeakHeights(const PointSeries& series, double potentialShift,
                                                          double axisMagnitude, const PeakHeightAnalysis& analysis,
                                                          int direction) {
  PeakSearch search;
  search.direction = direction;
  const std::optional<CalibrationPeakList> list =
      CalibrationPeaks(series, potentialShift, axisMagnitude, analysis, search);
  if (!list) return std::nullopt;
  std::vector<double> heights;
  heights.reserve(list->peaks.size());
  for (const CalibrationPeak& p : list->peaks) heights.push_back(p.height);
  return heights;
}

namespace {

// The injections of a run of compiled valves lasting duration seconds.
int InjectionsOf(const CompiledValves& valves, double duration) {
  if (!(valves.cycleTime > 0) || !(duration >= 0)) return 0;
  const double begun = std::floor(duration / valves.cycleTime) + 1;
  const double limit = valves.cycleCount > 0 ? valves.cycleCount : begun;
  return static_cast<int>(std::min(begun, limit));
}

}  // namespace

int RunInjections(const MethodRecord& method, double duration) {
  CompiledValves valves;
  if (!CompileValveProgram(method.valveProgram, valves)) return 0;
  return InjectionsOf(valves, duration);
}

double RunCycleTime(const MethodRecord& method) {
  CompiledValves valves;
  if (!CompileValveProgram(method.valveProgram, valves) || !(valves.cycleTime > 0)) return 0;
  return valves.cycleTime;
}

std::optional<double> RunStartTime(const MethodRecord& method) {
  const std::optional<CalendarTime> at = ParseDateTimeText(method.description[0].str(), method.description[1].str());
  if (!at) return std::nullopt;
  return static_cast<double>(CalendarSeconds(*at));
}

int PeakDirection(const Calibration& calibration) {
  if (calibration.analysis.heights == HeightRule::Zero) return 0;
  return calibration.charge < 0 ? -1 : 1;
}

namespace {

// A data file read for its peaks: the series (the reader's, until it reads the next
// file), its shift and axes, and its run's timing.
struct ReadRun {
  ReadRun(std::string why, const PointSeries& points) : error(std::move(why)), series(points) {}
  std::string error;
  const PointSeries& series;
  double shift = 0;
  MethodAxes axes;
  int injections = 0;
  double cycleTime = 0;
  std::optional<double> startTime;
};

ReadRun ReadForPeaks(DataFileReader& reader, const std::filesystem::path& file) {
  const ReadResult& read = reader.Read(file);
  ReadRun run{read ? std::string() : read.error, reader.series()};
  if (!read) return run;  // the sentence naming the file and what is wrong
  run.axes = DefaultAxes();
  ParseMethodAxes(read.data.method, run.axes);
  run.shift = read.data.method.potentialShift.ToDouble();
  CompiledValves valves;
  if (CompileValveProgram(read.data.method.valveProgram, valves) && valves.cycleTime > 0) {
    run.cycleTime = valves.cycleTime;
    if (run.series.size() > 0)
      run.injections = InjectionsOf(valves, run.series[run.series.size() - 1].t() - run.series[0].t());
  }
  run.startTime = RunStartTime(read.data.method);
  return run;
}

// The place of a peak at the points start and top of a run of cycle time cycle.
PeakPlace PlaceOf(double startTime, double topTime, double cycle) {
  PeakPlace place;
  if (!(cycle > 0)) return place;
  place.injection = static_cast<int>(std::floor(topTime / cycle)) + 1;
  const double cycleStart = (place.injection - 1) * cycle;
  place.phase = topTime - cycleStart;
  place.startPhase = startTime - cycleStart;
  return place;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double CalibrationSlope(const Calibration& calibration) {
  return NernstSlope(calibration.temperature, calibration.charge);
}

}  // namespace

RunPeaks TakeRunPeaks(const std::filesystem::path& file, const PeakHeightAnalysis& analysis, int direction,
                      double slope) {
  DataFileReader reader;
  return TakeRunPeaks(reader, file, analysis, direction, slope);
}

RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const PeakHeightAnalysis& analysis,
                      int direction, double slope) {
  RunPeaks run;
  const ReadRun read = ReadForPeaks(reader, file);
  if (!read.error.empty()) {
    run.error = read.error;
    return run;
  }
  run.injections = read.injections;
  run.startTime = read.startTime;
  const auto failed = [&] {
    run.error = "the peak analysis of " + file.filename().string() + " ends with \"" + kCalculationErrorText +
                "\" (points of a peak at one time)";
    return run;
  };
  if (analysis.heights == HeightRule::Zero && analysis.thresholdMv == 0) {
    const PeakReport report =
        AnalysePeaks(read.series, read.shift, read.axes.time, read.axes.potential, ReportParametersOf(analysis));
    if (report.outcome == PeakAnalysisOutcome::CalculationError) return failed();
    run.heights.reserve(report.peaks.size());
    for (const Peak& p : report.peaks) {
      run.heights.push_back(p.height * 1000.0);
      if (read.cycleTime > 0)
        run.places.push_back(PlaceOf(read.series[p.startIndex].t(), read.series[p.maxIndex].t(), read.cycleTime));
    }
  } else {
    PeakSearch search;
    search.cycleTime = read.cycleTime;
    search.injections = read.injections;
    search.direction = direction;
    search.slope = slope;
    const std::optional<CalibrationPeakList> list =
        CalibrationPeaks(read.series, read.shift, read.axes.potential.magnitude, analysis, search);
    if (!list) return failed();
    for (const CalibrationPeak& p : list->peaks) {
      run.heights.push_back(p.height);
      run.places.push_back(p.place);
    }
    run.emptyInjections = list->emptyInjections;
  }
  run.ok = true;
  return run;
}

RunPeaks TakeRunPeaks(const std::filesystem::path& file, const Calibration& calibration) {
  return TakeRunPeaks(file, calibration.analysis, PeakDirection(calibration), CalibrationSlope(calibration));
}

std::optional<InjectionTiming> StandardsTiming(const Calibration& calibration) {
  std::vector<double> phases, startPhases;
  for (const CalibrationEntry& e : calibration.entries) {
    if (e.role != CalibrationRole::Standard) continue;
    for (const PeakPlace& place : e.places) {
      if (place.injection < 1) continue;
      phases.push_back(place.phase);
      startPhases.push_back(place.startPhase);
    }
  }
  if (phases.empty()) return std::nullopt;
  return InjectionTiming{Median(phases), Median(startPhases)};
}

RunPeaks TakeBlankValues(const std::filesystem::path& file, const Calibration& calibration,
                         const std::optional<InjectionTiming>& timing) {
  DataFileReader reader;
  return TakeBlankValues(reader, file, calibration, timing);
}

RunPeaks TakeBlankValues(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration,
                         const std::optional<InjectionTiming>& timing) {
  RunPeaks run;
  const ReadRun read = ReadForPeaks(reader, file);
  if (!read.error.empty()) {
    run.error = read.error;
    return run;
  }
  run.ok = true;
  run.injections = read.injections;
  run.startTime = read.startTime;
  if (!timing || !(read.cycleTime > 0) || read.series.size() == 0) return run;
  const Trace trace(read.series, read.shift);
  const std::size_t n = trace.size();
  const HeightRule rule = calibration.analysis.heights;
  const int way = PeakDirection(calibration) < 0 ? -1 : 1;
  std::vector<Pending> found;
  std::size_t from = 0;
  for (int k = 0; k < read.injections; ++k) {
    const double cycleStart = k * read.cycleTime;
    const double topTime = cycleStart + timing->phase;
    // The last point at or before the standards' start, and the point nearest their top.
    const std::size_t afterStart = trace.FirstAt(cycleStart + timing->startPhase + 1e-9, 0);
    const std::size_t atTop = trace.FirstAt(topTime, 0);
    if (afterStart == 0 || atTop >= n || afterStart - 1 < from) continue;
    Pending p;
    p.begin = afterStart - 1;
    p.top = std::max(atTop, p.begin);
    if (p.top > p.begin + 1 && std::fabs(trace.t(p.top - 1) - topTime) < std::fabs(trace.t(p.top) - topTime)) --p.top;
    p.windowStart = trace.WindowStart(p.begin, from);
    p.way = way;
    p.level = rule == HeightRule::Zero ? 0.0 : BaselineLevel(trace.Values(p.windowStart, p.begin), way > 0);
    p.value = trace.u(p.top);
    p.place.injection = k + 1;
    p.place.phase = trace.t(p.top) - cycleStart;
    p.place.startPhase = trace.t(p.begin) - cycleStart;
    found.push_back(p);
    from = p.top + 1;
  }
  for (const CalibrationPeak& peak : MeasurePending(trace, found, rule, CalibrationSlope(calibration))) {
    run.heights.push_back(peak.height);
    run.places.push_back(peak.place);
  }
  return run;
}

RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration) {
  return TakeRunPeaks(reader, file, calibration.analysis, PeakDirection(calibration), CalibrationSlope(calibration));
}

bool SelectHeights(const RunPeaks& run, std::size_t index, CalibrationEntry& entry, std::string& error) {
  if (!run.ok) {
    error = EntryLabel(index, entry) + ": " + run.error;
    return false;
  }
  const bool placed = run.places.size() == run.heights.size();
  std::vector<double> heights;
  std::vector<PeakPlace> places;
  if (entry.peakNumbers.empty()) {
    heights = run.heights;
    if (placed) places = run.places;
  }
  // A blank's values are its injections', measured or not yet (before any standard).
  if (entry.role == CalibrationRole::Blank && !entry.peakNumbers.empty()) {
    for (int number : entry.peakNumbers) {
      if (number < 1 || number > run.injections) {
        error = EntryLabel(index, entry) + ": the run has " +
                (run.injections == 1 ? std::string("1 injection") : std::to_string(run.injections) + " injections") +
                "; there is no injection " + std::to_string(number) + ".";
        return false;
      }
      for (std::size_t k = 0; placed && k < run.places.size(); ++k) {
        if (run.places[k].injection != number) continue;
        heights.push_back(run.heights[k]);
        places.push_back(run.places[k]);
      }
    }
  }
  for (int number : entry.role == CalibrationRole::Blank ? std::vector<int>{} : entry.peakNumbers) {
    if (number < 1 || static_cast<std::size_t>(number) > run.heights.size()) {
      const std::size_t count = run.heights.size();
      error = EntryLabel(index, entry) + ": the run has " +
              (count == 1 ? std::string("1 peak") : std::to_string(count) + " peaks") + "; there is no peak " +
              std::to_string(number) + ".";
      return false;
    }
    heights.push_back(run.heights[static_cast<std::size_t>(number) - 1]);
    if (placed) places.push_back(run.places[static_cast<std::size_t>(number) - 1]);
  }
  entry.heights = std::move(heights);
  entry.places = std::move(places);
  entry.injections = run.injections;
  entry.emptyInjections = run.emptyInjections;
  entry.startTime = run.startTime;
  return true;
}

namespace {

void Unmeasured(CalibrationEntry& entry) {
  entry.heights.clear();
  entry.places.clear();
  entry.emptyInjections.clear();
}

}  // namespace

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
    if (entry.role == CalibrationRole::Blank) continue;
    auto found = runs.find(entry.filePath);
    if (found == runs.end())
      found = runs.emplace(entry.filePath, TakeRunPeaks(reader, entry.filePath, calibration)).first;
    if (!SelectHeights(found->second, i, entry, errors[i])) Unmeasured(entry);
  }
  const std::vector<std::string> blanks = TakeBlankHeights(calibration);
  for (std::size_t i = 0; i < errors.size(); ++i)
    if (calibration.entries[i].role == CalibrationRole::Blank) errors[i] = blanks[i];
  return errors;
}

std::vector<std::string> TakeBlankHeights(Calibration& calibration) {
  std::vector<std::string> errors(calibration.entries.size());
  thread_local DataFileReader reader;
  const std::optional<InjectionTiming> timing = StandardsTiming(calibration);
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    CalibrationEntry& entry = calibration.entries[i];
    if (entry.role != CalibrationRole::Blank) continue;
    if (!SelectHeights(TakeBlankValues(reader, entry.filePath, calibration, timing), i, entry, errors[i]))
      Unmeasured(entry);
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
    // The stop check refuses trailing characters such as "3x", and ec catches numbers too large
    // for int.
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
  // Assigned only once the whole text has passed, so a refusal leaves the caller's list unchanged.
  peaks = std::move(numbers);
  return true;
}

// Writes the form ParsePeakList reads back, such as "3, 1".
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
