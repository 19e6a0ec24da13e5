#pragma once
// The peak heights of a calibration, taken from its data files: each file's own method
// (its axis texts, potential shift and valve timing) and the calibration's analysis.
// Heights are in mV. docs/CALIBRATION.md states the rules.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/peak_analysis.h"
#include "calibration/calibration.h"
#include "data/data_file.h"

namespace marvane {

// The calibration's analysis as the report's parameters, and back.
ReportParameters ReportParametersOf(const PeakHeightAnalysis& analysis);
PeakHeightAnalysis AnalysisOf(const ReportParameters& parameters);
// "width 10.0 s, cut-off 10 %, maximum": the analysis as the windows show it.
std::string AnalysisText(const PeakHeightAnalysis& analysis);

// Every peak of one data file.
struct RunPeaks {
  bool ok = false;
  std::string error;                 // why there are none: the file missing or damaged, the analysis failed
  std::vector<double> heights;       // mV, signed, in the order of the run (peak k at k - 1)
  std::vector<PeakPlace> places;     // where each peak stands; empty where the rule does not say
  int injections = 0;                // the cycles of the run's method that began while it ran; 0 unknown
  std::vector<int> emptyInjections;  // injections whose window of the cycle held no peak
  std::optional<double> startTime;   // when the run began (CalibrationEntry::startTime)
};

// How the peaks of a run are looked for beyond the analysis: the run's valve timing, the
// way the ion's peaks leave the carrier and, for the activity rule, the electrode's slope.
struct PeakSearch {
  // Above 0 with injections above 0: the run's cycle in s. Injection k (from 1) is looked
  // for in its own cycle, from (k - 1) * cycleTime to k * cycleTime of the run's time, so
  // that no two injections ever join; 0: the run is searched as a whole.
  double cycleTime = 0;
  int injections = 0;
  // +1 (or -1): above the baseline only an excursion upwards (downwards) starts a peak;
  // 0 both ways.
  int direction = 0;
  double slope = 0;  // mV per decade, signed, for the activity rule (HeightRule::Activity)
};

// One peak as a calibration takes it.
struct CalibrationPeak {
  double height = 0;  // mV, signed
  PeakPlace place;
};

// The peaks of a series for a calibration when the analysis asks for heights above the
// baseline, in the activity scale or for an absolute threshold (the report's rule
// otherwise: AnalysePeaks). A peak starts where the shifted potential leaves the carrier's
// level by more than the threshold (thresholdMv, else the cut-off level's high threshold
// of the axis magnitude). The carrier's level is the reference: 0 for the zero rule, else
// the plain mean of the points of kBaselineWindowSeconds up to the point where the
// excursion began (for a rise the last point before the one tested that lies within a
// twentieth of the threshold of the lowest of the kBaselineWindowSeconds before it), so
// that its rising edge does not lift the reference. Each peak's height is taken from the
// carrier's level in that window (BaselineLevel). With a timing (PeakSearch), each
// injection's peak is the first excursion that starts in its cycle and runs to the
// highest point of that cycle (further while it still rises): one peak an injection, or
// none. Without one, a peak ends where the potential comes back within two thirds of the
// threshold of its level, and the next may start. Nothing when a calculated height has no
// vertex.
struct CalibrationPeakList {
  std::vector<CalibrationPeak> peaks;
  std::vector<int> emptyInjections;  // with a timing: the injections without a peak
};
std::optional<CalibrationPeakList> CalibrationPeaks(const PointSeries& series, double potentialShift,
                                                    double axisMagnitude, const PeakHeightAnalysis& analysis,
                                                    const PeakSearch& search);
// Their heights alone, the run searched as a whole.
std::optional<std::vector<double>> CalibrationPeakHeights(const PointSeries& series, double potentialShift,
                                                          double axisMagnitude, const PeakHeightAnalysis& analysis,
                                                          int direction = 0);

// The way a calibration's peaks leave the carrier's baseline: up for a cation (charge
// above 0), down for an anion, as the electrode's response to more of the ion goes; 0,
// both ways, for heights from zero, which keep the report's rule.
int PeakDirection(const Calibration& calibration);

// The carrier's level before a peak from the points of the window before its start (in
// their order): the trough of their running means over kBaselineRun points, the lowest
// for a rising peak, the highest for a falling one. The trough is where the last peak's
// tail has died away most and the rise has not yet begun; the running mean keeps one
// spike of noise from setting it. NaN for no points.
inline constexpr std::size_t kBaselineRun = 3;
double BaselineLevel(std::span<const double> values, bool rising);

// The height of a peak in the activity scale (HeightRule::Activity). The electrode
// answers E = E0 + S * log10(a), and the responses of injections that overlap add in the
// activity a, not in E. With the run's carrier level as 1, a(t) = 10^((E(t) - carrier) / S):
// the points before the peak's excursion began are the carrier and the tail of the
// injections before, a(t) = 1 + tail(t). The tail is followed by the exponential decay
// that the least squares of log(tail) over those points (weighted by tail squared, so
// that the points near the noise count little) give, taken to the peak's time and taken
// off there; a tail that does not decay is taken as it stands at the peak's start. The
// height in mV is S * log10(a(peak) - tail(peak)). times and values (mV) are the points
// before the excursion began; NaN when the slope is 0.
double ActivityHeight(std::span<const double> times, std::span<const double> values, double carrier, double peakTime,
                      double peakValue, double slope);

// The injections of a run of method lasting duration seconds: the cycles begun, at most
// the method's cycle count; 0 when the valve program does not compile.
int RunInjections(const MethodRecord& method, double duration);

// The cycle time of the method's valve program in s; 0 when it does not compile.
double RunCycleTime(const MethodRecord& method);

// When a run of method began, from the date and time its description was stamped with
// (lines 0 and 1, as the run control writes them): seconds as CalendarSeconds counts
// them; nothing for a description that does not hold them.
std::optional<double> RunStartTime(const MethodRecord& method);

// Reads the data file and analyses its series as the Report dialog would for it: the
// axes of the file's method parsed over the default ranges, its potential shift and,
// above the baseline, its valve timing.
// direction and slope as PeakSearch has them.
RunPeaks TakeRunPeaks(const std::filesystem::path& file, const PeakHeightAnalysis& analysis, int direction = 0,
                      double slope = 0);
// The same with the calibration's analysis, its peaks' direction (PeakDirection) and the
// Nernstian slope of its temperature and charge.
RunPeaks TakeRunPeaks(const std::filesystem::path& file, const Calibration& calibration);
// Both read through reader, whose buffers serve the next file too.
RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const PeakHeightAnalysis& analysis,
                      int direction = 0, double slope = 0);
RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration);

// When in its injection's cycle the standards' peaks stand: the medians over the places
// of every standard's peaks. Nothing when no standard's peak has a place.
struct InjectionTiming {
  double phase = 0;       // s after the cycle's start: the peaks' maximum
  double startPhase = 0;  // s after the cycle's start: where their excursions began
};
std::optional<InjectionTiming> StandardsTiming(const Calibration& calibration);

// A blank of the carrier alone, measured where the standards' peaks stand: for each
// injection of its run, the potential at the point nearest timing.phase of its cycle
// above the carrier's level before timing.startPhase (taken as the standards' heights
// are, with the calibration's rule, from the maximum's point whatever the height
// method), whether or not it rises. One value an injection; none without a timing (no
// standard's peak yet) or a run without valve timing, the file read all the same.
RunPeaks TakeBlankValues(const std::filesystem::path& file, const Calibration& calibration,
                         const std::optional<InjectionTiming>& timing);
// The same read through reader.
RunPeaks TakeBlankValues(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration,
                         const std::optional<InjectionTiming>& timing);

// The heights entry takes from its run's peaks: all of them, or those of its peak
// numbers (a blank's numbers are its injections). A number the run does not have
// refuses, naming the entry, and leaves entry as it was.
bool SelectHeights(const RunPeaks& run, std::size_t index, CalibrationEntry& entry, std::string& error);

// Takes the heights of every entry afresh with the calibration's analysis, reading each
// data file once, all through the one DataFileReader the thread keeps for it, then the
// blanks' values at the standards' timing (TakeBlankValues; blanks keep no values while no
// standard's peak has a place). Returns one message per entry, in their order: empty where
// it went well, else naming the entry and why (such an entry is left without heights).
std::vector<std::string> TakePeakHeights(Calibration& calibration);

// Takes the blanks' values afresh at the standards' timing, as TakePeakHeights does:
// after the standards changed. Returns one message per entry (empty but for blanks whose
// data file cannot be read).
std::vector<std::string> TakeBlankHeights(Calibration& calibration);

// Peak numbers as typed: "all" (or nothing) for every peak, else numbers from 1 to
// kMaxPeakNumber separated by commas or spaces, each once. On refusal peaks is left as
// it was and error says why.
bool ParsePeakList(std::string_view text, std::vector<int>& peaks, std::string& error);
// "all", or the numbers as "1, 2, 3".
std::string PeakListText(const std::vector<int>& peaks);

}  // namespace marvane
