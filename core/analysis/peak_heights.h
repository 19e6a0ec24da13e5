#pragma once
// The peak heights of a calibration, taken from its data files with the report's peak
// analysis: each file's own method (its axis texts and potential shift) and the three
// report parameters of the calibration's analysis. Heights are in mV.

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
  std::string error;            // why there are none: the file missing or damaged, the analysis failed
  std::vector<double> heights;  // mV, signed, in the order of the report (peak k at k - 1)
  int injections = 0;           // the cycles of the run's method that began while it ran; 0 unknown
};

// The peak heights of a series for a calibration, in mV, signed, when the analysis asks
// for heights above the baseline or for an absolute threshold (the report's rule
// otherwise: AnalysePeaks). A peak starts where the shifted potential leaves its
// reference by more than the threshold (thresholdMv, else the cut-off level's high
// threshold of the axis magnitude) and ends where it comes back within two thirds of it.
// The reference is 0 for the zero rule; for the baseline rule it is followed as the
// plain mean of the points of the last kBaselineWindowSeconds outside peaks, and each
// peak's height is taken from the carrier's level in that window before its start
// (BaselineLevel). With direction +1 (or -1) and the baseline rule only an excursion
// upwards (downwards) starts a peak; one the other way, such as the previous solution
// washing out at a run's start, is followed as baseline. Nothing when a calculated
// height has no vertex.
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

// The injections of a run of method lasting duration seconds: the cycles begun, at most
// the method's cycle count; 0 when the valve program does not compile.
int RunInjections(const MethodRecord& method, double duration);

// Reads the data file and analyses its series as the Report dialog would for it: the
// axes of the file's method parsed over the default ranges, its potential shift.
RunPeaks TakeRunPeaks(const std::filesystem::path& file, const PeakHeightAnalysis& analysis, int direction = 0);
// The same with the calibration's analysis and its peaks' direction (PeakDirection).
RunPeaks TakeRunPeaks(const std::filesystem::path& file, const Calibration& calibration);
// Both read through reader, whose buffers serve the next file too.
RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const PeakHeightAnalysis& analysis,
                      int direction = 0);
RunPeaks TakeRunPeaks(DataFileReader& reader, const std::filesystem::path& file, const Calibration& calibration);

// The heights entry takes from its run's peaks: all of them, or those of its peak
// numbers. A number the run does not have refuses, naming the entry, and leaves entry
// as it was.
bool SelectHeights(const RunPeaks& run, std::size_t index, CalibrationEntry& entry, std::string& error);

// Takes the heights of every entry afresh with the calibration's analysis, reading each
// data file once, all through the one DataFileReader the thread keeps for it. Returns one message per entry, in their
// order: empty where it went well, else naming the entry and why (such an entry is left without heights).
std::vector<std::string> TakePeakHeights(Calibration& calibration);

// Peak numbers as typed: "all" (or nothing) for every peak, else numbers from 1 to
// kMaxPeakNumber separated by commas or spaces, each once. On refusal peaks is left as
// it was and error says why.
bool ParsePeakList(std::string_view text, std::vector<int>& peaks, std::string& error);
// "all", or the numbers as "1, 2, 3".
std::string PeakListText(const std::vector<int>& peaks);

}  // namespace marvane
