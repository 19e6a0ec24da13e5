// Data file and text export of a full run (16300 points, where a run stops).
// Goals: encode + write and read + decode below 2 ms each, the text export below 10 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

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

void BM_EncodeDataFile(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDataFile(series, method));
}
BENCHMARK(BM_EncodeDataFile)->Unit(benchmark::kMicrosecond);

// Encoding and the atomic write (temporary file, fsync, rename).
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

void BM_ExportText(benchmark::State& state) {
  const PointSeries series = FullRun();
  const MethodRecord method = Method();
  const MethodAxes axes = DefaultAxes();
  for (auto _ : state) benchmark::DoNotOptimize(ExportText(series, method, axes.time, axes.potential));
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane
