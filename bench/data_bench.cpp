// The data file and the text export of a full run (16300 points, where a run stops).
// Each benchmark says what it measures and its goal; bench/README.md lists the goals
// with the last figures measured.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/data_file.h"
#include "data/text_export.h"
#include "test_support.h"

namespace marvane {
namespace {

constexpr int kFullRun = 16300;

PointSeries FullRun() {
  PointSeries s;
  for (int i = 0; i < kFullRun; ++i) s.Append(DataPoint::Make(i * 0.5, 0.25 * ((i * 37) % 101) / 101.0 - 0.1));
  return s;
}

MethodRecord Method() {
  MethodRecord m = DefaultMethodRecord();
  m.potentialShift = *Real48::FromDouble(0.01);
  return m;
}

using Folder = test::TempFolder;

// The bytes of the data file, built in memory. Goal: below 2 ms.
void BM_EncodeDataFile(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDataFile(series, method));
}
BENCHMARK(BM_EncodeDataFile)->Unit(benchmark::kMicrosecond);

// What Save costs: encoding, then the atomic write: a temporary file written and synced,
// renamed over the target, and the folder synced. The two syncs dominate and depend on
// the storage under TMPDIR. Goal: below 100 ms, so that a save never holds the window
// noticeably.
void BM_WriteDataFile(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  Folder folder;
  const auto path = folder.path() / "run.wvd";
  for (auto _ : state) {
    if (!WriteDataFile(path, series, method)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMicrosecond);

// The bytes of the data file, already in memory, decoded and checked. Goal: below 2 ms.
void BM_DecodeDataFile(benchmark::State& state) {
  const auto bytes = EncodeDataFile(FullRun(), Method());
  for (auto _ : state) {
    LoadedData loaded;
    std::string reason;
    benchmark::DoNotOptimize(DecodeDataFile(bytes, loaded, reason));
    benchmark::DoNotOptimize(loaded.points.data());
  }
}
BENCHMARK(BM_DecodeDataFile)->Unit(benchmark::kMicrosecond);

// What Open costs once the file is chosen: reading the file, which the page cache holds
// after the first round (a cold read from the disk is not measured), and decoding it.
// Goal: below 2 ms.
void BM_ReadDataFile(benchmark::State& state) {
  Folder folder;
  const auto path = folder.path() / "run.wvd";
  if (!WriteDataFile(path, FullRun(), Method())) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    const ReadResult read = ReadDataFile(path);
    if (!read) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read.data.points.data());
  }
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMicrosecond);

// The text of the export, built in memory (no file). Goal: below 10 ms, and at most half
// the time of BM_ToCharsExportText, which writes the same bytes with std::to_chars.
void BM_ExportText(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  const MethodAxes axes = DefaultAxes();
  for (auto _ : state) benchmark::DoNotOptimize(ExportText(series, method, axes.time, axes.potential));
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMicrosecond);

// One value as FixedText writes it, with std::to_chars: fixed notation, then padded on
// the left to width; a negative zero loses its sign, as in FixedText.
char* ToCharsFixed(char* out, double value, int width, int decimals) {
  char digits[64];
  const auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0 : value, std::chars_format::fixed, decimals);
  const auto length = static_cast<int>(end - digits);
  for (int i = length; i < width; ++i) *out++ = ' ';
  std::memcpy(out, digits, static_cast<std::size_t>(length));
  return out + length;
}

// The export's text with each point's line written by std::to_chars (the header as the
// export writes it, that of an empty series), appended a line at a time.
std::string ToCharsExportText(const PointSeries& series, const MethodRecord& method, const MethodAxes& axes) {
  std::string out = ExportText(PointSeries(), method, axes.time, axes.potential);
  out.reserve(1024 + 24 * series.size());
  const double shift = method.potentialShift.ToDouble();
  const int timeDecimals = axes.time.decimals + 1;
  const std::span<const double> times = series.times();
  const std::span<const double> potentials = series.potentials();
  char line[160];
  for (std::size_t i = 0; i < times.size(); ++i) {
    char* end = ToCharsFixed(line, times[i] / axes.time.unitFactor, 7, timeDecimals);
    *end++ = '\t';
    end = ToCharsFixed(end, (potentials[i] + shift) / axes.potential.unitFactor, 9, axes.potential.decimals);
    *end++ = '\r';
    *end++ = '\n';
    out.append(line, end);
  }
  return out;
}

// The yardstick for the export: the same bytes (checked first) written with
// std::to_chars. No goal of its own.
void BM_ToCharsExportText(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  const MethodAxes axes = DefaultAxes();
  if (ToCharsExportText(series, method, axes) != ExportText(series, method, axes.time, axes.potential)) {
    state.SkipWithError("std::to_chars does not write the export's bytes");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ToCharsExportText(series, method, axes));
}
BENCHMARK(BM_ToCharsExportText)->Unit(benchmark::kMicrosecond);

// What the export costs: the text built and written atomically like the data file, with
// the same two syncs. Goal: below 100 ms.
void BM_WriteTextExport(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  const MethodAxes axes = DefaultAxes();
  Folder folder;
  const auto path = folder.path() / "run.txt";
  for (auto _ : state) {
    if (!WriteTextExport(path, series, method, axes.time, axes.potential)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteTextExport)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane
