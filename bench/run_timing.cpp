// A real run on the simulated line, timed: the program's window with its device thread, on
// the offscreen platform. Prints the spread of the point intervals around the period, how
// far the last time stamp lies from its ideal, and the latency of events posted to the
// window's thread from another thread while the run measures. Beside the run, in the same
// process and for the same time, two yardsticks tick at the same period: a bare precise
// QTimer on a thread of its own, and a bare loop that sleeps to absolute deadlines
// (clock_nanosleep, TIMER_ABSTIME); their interval spreads are printed the same way. It
// also prints how many ticks fell due before Stop and how many of them the points pass
// over (a gap of two or more periods between two points' times).
//
//   run_timing [PERIOD_S [SECONDS [STALL_MS]]]    defaults 0.1 s for 120 s, no stalls
//
// With STALL_MS the window's thread is kept busy for that long every 1003 ms (a phase that
// wanders over the ticks), the way a slow repaint or a loaded machine holds it: a tick then
// reaches the window's thread late, and its reading loop begins late.
//
// Goals: at period 0.1 s the 99th percentile of |interval - period| within 1.5 times the
// bare deadline loop's (and under 2 ms) and the last time stamp within 5 ms of its ideal;
// at period 1 s the 99th percentile of the event latency under 20 ms (the reading loop
// blocking the window's thread would give 800 ms).

#include <time.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "config/settings.h"
#include "measure_window.h"
#include "workspace/commands.h"

namespace {

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::min<double>(double(v.size() - 1), std::floor(p * double(v.size()))))];
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// |interval - period| in ms of consecutive stamps (ms).
std::vector<double> Spread(const std::vector<double>& stampsMs, double periodMs) {
  std::vector<double> spread;
  for (std::size_t i = 1; i < stampsMs.size(); ++i)
    spread.push_back(std::fabs((stampsMs[i] - stampsMs[i - 1]) - periodMs));
  return spread;
}

void PrintSpread(const char* what, const std::vector<double>& spread) {
  std::printf("%s interval |dt - period|: median %.3f ms, p99 %.3f ms, max %.3f ms (%zu intervals)\n", what,
              Percentile(spread, 0.5), Percentile(spread, 0.99),
              spread.empty() ? 0 : *std::max_element(spread.begin(), spread.end()), spread.size());
}

// The bare deadline loop: sleeps to start + k * period on CLOCK_MONOTONIC and notes when it
// woke, until stop is set.
void DeadlineLoop(double periodMs, const std::atomic<bool>& stop, std::vector<double>& stamps) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const auto startNs = std::int64_t{start.tv_sec} * 1000000000 + start.tv_nsec;
  for (std::int64_t k = 1; !stop; ++k) {
    const std::int64_t at = startNs + static_cast<std::int64_t>(std::llround(double(k) * periodMs * 1e6));
    timespec deadline{static_cast<time_t>(at / 1000000000), static_cast<long>(at % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    stamps.push_back(NowMs());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  marvane::ConfigureApplication();
  const double period = argc > 1 ? std::atof(argv[1]) : 0.1;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 120;
  const double stallMs = argc > 3 ? std::atof(argv[3]) : 0;

  // A working folder of its own, with a method of the period asked for and a time axis
  // longer than the run; the valves run their program but never pause the run.
  const auto folder = std::filesystem::temp_directory_path() / ("marvane-run-timing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The run's journal stays in this folder too, and goes with it.
  qputenv("XDG_STATE_HOME", (folder / "state").string().c_str());
  marvane::Settings settings;
  if (marvane::LoadSettings(folder, settings).outcome == marvane::LoadOutcome::Failed) return 1;
  settings.method.period = marvane::Real48::Saturating(period);
  settings.method.timeMaxText.set("100 min");
  settings.method.valveProgram.cycleCountText.set("0");
  if (!marvane::WriteSettings(folder, settings)) return 1;

  marvane::MeasureWindow window(folder);
  // A message box would wait for an operator who is not there: say it and answer Cancel.
  window.setBoxHook([](const std::string& text, const std::string&, std::uint16_t) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return int{marvane::IDCANCEL};
  });
  window.resize(1280, 800);
  window.show();
  window.SetUp();
  // Stop first clears a claim that a copy which ended without Stop left behind.
  window.controller().Command(marvane::CM_STOP);
  const double runStartMs = NowMs();
  window.controller().Command(marvane::CM_RUN);
  if (window.controller().workspace().runState != marvane::RunState::Measuring) {
    std::fprintf(stderr, "the run did not start\n");
    return 1;
  }

  // Events posted from another thread every 5 ms; each notes how long it waited.
  std::vector<double> latencies;
  std::atomic<bool> posting{true};
  std::thread poster([&] {
    while (posting) {
      const double sent = NowMs();
      QMetaObject::invokeMethod(
          &window, [&latencies, sent] { latencies.push_back(NowMs() - sent); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // The yardsticks, for the same time.
  std::atomic<bool> stopDeadlines{false};
  std::vector<double> deadlineStamps;
  std::thread deadlines([&] { DeadlineLoop(period * 1000, stopDeadlines, deadlineStamps); });
  QThread timerThread;
  std::vector<double> timerStamps;
  QTimer bareTimer;
  bareTimer.setTimerType(Qt::PreciseTimer);
  bareTimer.setInterval(static_cast<int>(std::lround(period * 1000)));
  bareTimer.moveToThread(&timerThread);
  QObject::connect(&bareTimer, &QTimer::timeout, [&timerStamps] { timerStamps.push_back(NowMs()); });
  QObject::connect(&timerThread, &QThread::started, &bareTimer, qOverload<>(&QTimer::start));
  timerThread.start();

  // The window's thread held up now and then, when asked for.
  QTimer stalls;
  if (stallMs > 0) {
    stalls.setTimerType(Qt::PreciseTimer);
    stalls.setInterval(1003);
    QObject::connect(&stalls, &QTimer::timeout, [stallMs] {
      const double until = NowMs() + stallMs;
      while (NowMs() < until) {
      }
    });
    stalls.start();
  }

  // A precise timer: singleShot makes a coarse one for two seconds and more, and one of
  // 120 s rounds to whole seconds, so the run would end up to half a second early or late.
  double stopMs = 0;
  QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &app, [&] {
    stopMs = NowMs();
    window.controller().Command(marvane::CM_STOP);
    QApplication::exit(0);  // quit() would ask the window to close, and the unsaved run keeps it open
  });
  app.exec();
  posting = false;
  poster.join();
  stopDeadlines = true;
  deadlines.join();
  QMetaObject::invokeMethod(&bareTimer, &QTimer::stop, Qt::BlockingQueuedConnection);
  timerThread.quit();
  timerThread.wait();

  const auto& points = window.controller().workspace().series.points();
  std::vector<double> spread;
  for (std::size_t i = 1; i < points.size(); ++i)
    spread.push_back(std::fabs((points[i].t() - points[i - 1].t()) - period) * 1000);
  const double lastOff = points.empty() ? 0 : std::fabs(points.back().t() - double(points.size()) * period) * 1000;
  // Each point put to the tick of the grid whose deadline it lies at or after: ticks up to
  // the last point without a point of their own were passed over; a point taken more than
  // 1 ms after its tick's deadline is late.
  const double periodMs = period * 1000;
  std::int64_t lastTick = 0;
  std::int64_t ticksWithPoints = 0;
  std::int64_t latePoints = 0;
  double latestMs = 0;
  for (const auto& point : points) {
    const double atMs = point.t() * 1000;
    const auto tick = static_cast<std::int64_t>(std::floor((atMs + 0.001) / periodMs));
    if (tick != lastTick) ++ticksWithPoints;
    lastTick = tick;
    const double lateMs = atMs - double(tick) * periodMs;
    if (lateMs > 1.0) ++latePoints;
    latestMs = std::max(latestMs, lateMs);
  }
  const double runMs = stopMs - runStartMs;
  const auto due = static_cast<std::int64_t>(std::floor(runMs / periodMs));
  // Stop cancels a tick whose readings are not over: the ticks whose window ended before it.
  const auto read = static_cast<std::int64_t>(std::floor((runMs - 0.8 * periodMs) / periodMs));
  std::printf("period %.3f s, %zu points in %.0f s", period, points.size(), seconds);
  if (stallMs > 0) std::printf(", the window's thread held %.0f ms every 1003 ms", stallMs);
  std::printf(
      "\nticks due before Stop %lld, %lld of them with their window over (Stop %.1f ms after Run); up to the "
      "last point %lld ticks passed over; %lld points over 1 ms late (at most %.3f ms)\n",
      static_cast<long long>(due), static_cast<long long>(read), runMs,
      static_cast<long long>(lastTick - ticksWithPoints), static_cast<long long>(latePoints), latestMs);
  PrintSpread("program's points:", spread);
  PrintSpread("bare precise QTimer:", Spread(timerStamps, period * 1000));
  PrintSpread("bare deadline loop:", Spread(deadlineStamps, period * 1000));
  std::printf("last time stamp off its ideal by %.3f ms\n", lastOff);
  std::printf("event latency: median %.3f ms, p99 %.3f ms, max %.3f ms (%zu events)\n", Percentile(latencies, 0.5),
              Percentile(latencies, 0.99),
              latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()), latencies.size());
  std::filesystem::remove_all(folder);
  return 0;
}
