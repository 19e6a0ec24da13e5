// Speed of the graph printout: the page of a full run (16,300 points) drawn with QPainter
// onto an A4 image at 300 dpi, straight and the way a printer device draws it (recorded,
// then replayed when the document ends). Goal: under 50 ms for the page.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "print/graph_page.h"
#include "print/recorded_page.h"
#include "printing/painter_page_canvas.h"

namespace marvane {
namespace {

constexpr int kFullRun = 16300;

// A run of 16,300 points every 0.1 s with peaks and noise, and its description.
struct Run {
  Run() : image(2480, 3508, QImage::Format_RGB32) {
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    display = DefaultDisplaySettings();
    method = DefaultMethodRecord();
    method.description[2].set("Nitrate standard");
    method.description[3].set("Operator");
    ParseTimeRange("0", "1700 s", time);
    ParsePotentialRange("-1", "1 V", potential);
    for (int k = 0; k < kFullRun; ++k) {
      const double peak = 0.8 * std::exp(-std::pow((k % 1500 - 300) / 60.0, 2));
      series.Append(DataPoint::Make(0.1 * k, -0.5 + peak + 0.01 * std::sin(k * 2.3)));
    }
  }
  GraphPrintout Page() const { return GraphPrintout{display, method, time, potential, series, "run.wvd", false}; }

  DisplaySettings display;
  MethodRecord method;
  AxisRange time, potential;
  PointSeries series;
  QImage image;
};

void BM_GraphPage_FullRun(benchmark::State& state) {
  Run run;
  for (auto _ : state) {
    run.image.fill(Qt::white);
    QPainter painter(&run.image);
    PainterPageCanvas canvas(painter);
    DrawGraphPage(canvas, run.Page(), false);
    canvas.Flush();
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GraphPage_FullRun)->Unit(benchmark::kMillisecond);

void BM_GraphPage_FullRun_RecordedThenReplayed(benchmark::State& state) {
  Run run;
  const PaintDevicePageMetrics metrics(run.image);
  for (auto _ : state) {
    RecordedPage page(metrics);
    DrawGraphPage(page, run.Page(), false);
    run.image.fill(Qt::white);
    QPainter painter(&run.image);
    PainterPageCanvas canvas(painter);
    page.Replay(canvas);
    canvas.Flush();
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GraphPage_FullRun_RecordedThenReplayed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
