// Speed of the graph on the window surface (1280 x 800): a full repaint of a full run
// against one QPainter polyline of the same mapped points on the same image, one live
// point, and the nearest-point search of a cursor click. Each benchmark says what it
// measures and its goal; bench/README.md lists the goals with the last figures measured.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "graph/graph_view.h"
#include "qt_canvas.h"
#include "workspace/status_texts.h"

namespace marvane {
namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kFullRun = 16300;

// A run of n points every 0.1 s with a peaky, noisy potential, on a 1280 x 800 window.
struct Run {
  explicit Run(int n) : image(kWidth, kHeight, QImage::Format_RGB32), canvas(image) {
    style = DefaultDisplaySettings().graphStyle;
    method = DefaultMethodRecord();
    ParseTimeRange("0", "1700 s", time);
    ParsePotentialRange("-1", "1 V", potential);
    for (int k = 0; k < n; ++k) {
      const double peak = 0.8 * std::exp(-std::pow((k % 1500 - 300) / 60.0, 2));
      series.Append(DataPoint::Make(0.1 * k, -0.5 + peak + 0.01 * std::sin(k * 2.3)));
    }
    view.SetClientSize(kWidth, kHeight);
    view.SetToolbarStrip(kToolbarStrip);  // as the window has it
    view.PaintGraph(canvas, source(), readouts);
  }
  GraphSource source() const { return GraphSource{style, time, potential, method, series}; }

  GraphStyle style;
  MethodRecord method;
  AxisRange time, potential;
  PointSeries series;
  GraphView view;
  NoReadouts readouts;
  QImage image;
  QtCanvas canvas;
};

// A whole repaint (background, frame, grid, labels and the curve of 16300 points), as
// after every dialog. Goal: below 11 ms, the fifth of the shortest period (0.055 s) that
// the reading loop of a tick leaves free.
void BM_PaintGraph_FullRun(benchmark::State& state) {
  Run run(kFullRun);
  for (auto _ : state) {
    run.view.PaintGraph(run.canvas, run.source(), run.readouts);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintGraph_FullRun)->Unit(benchmark::kMillisecond);

// The yardstick for the repaint: the curve alone, as one QPainter
// polyline through the same pixels and clip. No goal of its own.
void BM_QPainterPolyline_FullRun(benchmark::State& state) {
  Run run(kFullRun);
  const Rect r = run.view.plotRect();
  QPolygon polygon;
  for (const DataPoint& p : run.series) {
    const Point q = run.view.PointPixel(run.source(), p.t(), p.v());
    if (q.x > r.left && q.x < r.right) polygon << QPoint(q.x, std::clamp(q.y, -32000, 32000));
  }
  for (auto _ : state) {
    QPainter painter(&run.image);
    painter.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawPolyline(polygon);
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QPainterPolyline_FullRun)->Unit(benchmark::kMillisecond);

// One tick's drawing: the newest point joined to the curve, with 10 and with 16300
// points in the series. Goal: below 100 us, the same for both lengths.
void BM_PlotPoint_Live(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  double t = 0;
  int k = 0;
  for (auto _ : state) {
    t = t >= 1690 ? 0 : t + 0.1;
    run.view.PlotPoint(run.canvas, run.source(), t, 0.4 * std::sin(++k * 0.01));
  }
}
BENCHMARK(BM_PlotPoint_Live)->Arg(10)->Arg(kFullRun)->Unit(benchmark::kMicrosecond);

// The point nearest to a click's column among 16300 points, looked up on every left
// click in the plot (cursor and charge). Goal: below 1 ms.
void BM_NearestPointIndex_FullRun(benchmark::State& state) {
  Run run(kFullRun);
  const Rect r = run.view.plotRect();
  int x = r.left;
  for (auto _ : state) {
    x = x + 7 >= r.right ? r.left + 1 : x + 7;
    benchmark::DoNotOptimize(run.view.NearestPointIndex(run.series, run.time, x));
  }
}
BENCHMARK(BM_NearestPointIndex_FullRun)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace marvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts and palette for the canvas
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
