// Peak analysis of a full run (16300 points, where a run stops) holding 40 peaks of
// 150 mV on the default 1 V axis, with the height taken as the maximum and as the vertex
// of the fitted parabola. Goal: each at least 30 times as fast as the yardstick, scipy's
// find_peaks with numpy.trapz for the areas on the same points, timed in this program
// by an embedded Python.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/peak_analysis.h"
#include "peak_run.h"

#if MARVANE_BENCH_PYTHON
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#endif

namespace marvane {
namespace {

constexpr int kPeaks = 40;
constexpr double kShift = 0;

// Peaks of 150 mV.
PointSeries FullRun() { return bench::PeakRun(kPeaks, 0.15); }

struct Axes {
  Axes() {
    ParseTimeRange("0", "10000 s", time);
    ParsePotentialRange("-1", "1 V", potential);
  }
  AxisRange time;
  AxisRange potential;
};

void Analyse(benchmark::State& state, std::uint16_t method) {
  const PointSeries series = FullRun();
  const Axes axes;
  const ReportParameters parameters{10, 10, method};
  if (AnalysePeaks(series, kShift, axes.time, axes.potential, parameters).peaks.size() != kPeaks) {
    state.SkipWithError("the series does not hold 40 peaks");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(AnalysePeaks(series, kShift, axes.time, axes.potential, parameters));
}

// Goal: at least 30 times as fast as BM_ScipyFindPeaksTrapz.
void BM_AnalysePeaksMaximum(benchmark::State& state) { Analyse(state, kPeakHeightMaximum); }
BENCHMARK(BM_AnalysePeaksMaximum)->Unit(benchmark::kMicrosecond);

// Goal: the same, at least 30 times as fast as BM_ScipyFindPeaksTrapz.
void BM_AnalysePeaksCalculated(benchmark::State& state) { Analyse(state, kPeakHeightCalculated); }
BENCHMARK(BM_AnalysePeaksCalculated)->Unit(benchmark::kMicrosecond);

#if MARVANE_BENCH_PYTHON
// The yardstick's Python: the peaks of the shifted potential's magnitude above the high
// threshold, their heights, and each area by trapezoids from the first sample at or
// before the window's left edge to the first at or after its right edge, as
// AnalysePeaks takes them.
constexpr const char* kScipyAnalysis = R"(
import numpy as np
from scipy.signal import find_peaks

def prepare(t_bytes, u_bytes):
    return np.frombuffer(t_bytes, dtype=np.float64), np.frombuffer(u_bytes, dtype=np.float64)

def analyse(t, u, shift, high, width):
    s = u + shift
    peaks, _ = find_peaks(np.abs(s), height=high)
    tp = t[peaks]
    lo = np.maximum(np.searchsorted(t, tp - width / 2, side='right') - 1, 0)
    hi = np.searchsorted(t, tp + width / 2, side='left') + 1
    areas = [np.trapz(s[a:b], t[a:b]) for a, b in zip(lo, hi)]
    return peaks, s[peaks], areas
)";

// The interpreter, started once and kept to the end of the program; error says why it
// cannot run the yardstick (scipy or numpy missing).
struct Scipy {
  PyObject* prepare = nullptr;
  PyObject* analyse = nullptr;
  std::string error;

  static Scipy& Get() {
    static Scipy scipy;
    return scipy;
  }

 private:
  Scipy() {
    Py_InitializeEx(0);
    PyObject* module = PyImport_AddModule("__main__");  // borrowed
    PyObject* globals = PyModule_GetDict(module);       // borrowed
    PyObject* run = PyRun_String(kScipyAnalysis, Py_file_input, globals, globals);
    if (run == nullptr) {
      error = "scipy or numpy is not installed for the embedded Python (" + PendingError() + ")";
      return;
    }
    Py_DECREF(run);
    prepare = PyDict_GetItemString(globals, "prepare");
    analyse = PyDict_GetItemString(globals, "analyse");
  }

 public:
  static std::string PendingError() {
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    std::string text = "unknown error";
    if (value != nullptr) {
      if (PyObject* str = PyObject_Str(value)) {
        if (const char* c = PyUnicode_AsUTF8(str)) text = c;
        Py_DECREF(str);
      }
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
    return text;
  }
};

PyObject* BytesOf(std::span<const double> values) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(values.data()),
                                   static_cast<Py_ssize_t>(values.size_bytes()));
}

// Whether scipy found the peaks AnalysePeaks finds, with the same heights and areas.
bool SameAsAnalysis(PyObject* answer, const PeakReport& report, std::string& why) {
  PyObject* peaks = PySequence_GetItem(answer, 0);
  PyObject* heights = PySequence_GetItem(answer, 1);
  PyObject* areas = PySequence_GetItem(answer, 2);
  bool same = peaks != nullptr && heights != nullptr && areas != nullptr &&
              PySequence_Size(peaks) == static_cast<Py_ssize_t>(report.peaks.size());
  if (!same) why = "scipy's find_peaks finds another number of peaks";
  for (std::size_t k = 0; same && k < report.peaks.size(); ++k) {
    const auto at = static_cast<Py_ssize_t>(k);
    PyObject* index = PySequence_GetItem(peaks, at);
    PyObject* height = PySequence_GetItem(heights, at);
    PyObject* area = PySequence_GetItem(areas, at);
    const Peak& peak = report.peaks[k];
    same = index != nullptr && height != nullptr && area != nullptr &&
           PyNumber_AsSsize_t(index, nullptr) == static_cast<Py_ssize_t>(peak.maxIndex) &&
           PyFloat_AsDouble(height) == peak.height &&
           std::fabs(PyFloat_AsDouble(area) - peak.area) <= 1e-9 * std::fabs(peak.area);
    if (!same) why = "scipy's peak " + std::to_string(k + 1) + " differs from the analysis' one";
    Py_XDECREF(index);
    Py_XDECREF(height);
    Py_XDECREF(area);
  }
  Py_XDECREF(peaks);
  Py_XDECREF(heights);
  Py_XDECREF(areas);
  return same;
}
#endif

// The yardstick: scipy.signal.find_peaks on the magnitude of the same shifted potentials
// with the same high threshold, and numpy.trapz over each peak's area window, called
// from here on the same points (as numpy arrays made once). Checked first to find the
// same peaks with the same heights and areas. Skipped where the benchmark was built
// without Python's embedding library or scipy is not installed. No goal of its own.
void BM_ScipyFindPeaksTrapz(benchmark::State& state) {
#if MARVANE_BENCH_PYTHON
  Scipy& scipy = Scipy::Get();
  if (!scipy.error.empty()) {
    state.SkipWithError(scipy.error.c_str());
    return;
  }
  const PointSeries series = FullRun();
  const Axes axes;
  const ReportParameters parameters{10, 10, kPeakHeightMaximum};
  const PeakReport report = AnalysePeaks(series, kShift, axes.time, axes.potential, parameters);
  const double high = parameters.cutOffLevel * 0.012 * axes.potential.magnitude;
  PyObject* arrays = PyObject_CallFunction(scipy.prepare, "NN", BytesOf(series.times()), BytesOf(series.potentials()));
  PyObject* args = arrays == nullptr ? nullptr
                                     : Py_BuildValue("(OOddd)", PyTuple_GetItem(arrays, 0), PyTuple_GetItem(arrays, 1),
                                                     kShift, high, parameters.peakWidth);
  PyObject* first = args == nullptr ? nullptr : PyObject_CallObject(scipy.analyse, args);
  std::string why = "the yardstick failed: ";
  if (first == nullptr) {
    why += Scipy::PendingError();
  } else if (SameAsAnalysis(first, report, why)) {
    why.clear();
  }
  Py_XDECREF(first);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
  } else {
    for (auto _ : state) {
      PyObject* answer = PyObject_CallObject(scipy.analyse, args);
      if (answer == nullptr) {
        state.SkipWithError("the yardstick failed");
        break;
      }
      Py_DECREF(answer);
    }
  }
  Py_XDECREF(args);
  Py_XDECREF(arrays);
#else
  state.SkipWithError("built without Python's embedding library (python3-dev): no yardstick");
#endif
}
BENCHMARK(BM_ScipyFindPeaksTrapz)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane
