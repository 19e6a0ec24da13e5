#include "measure/run_control.h"

#include "common/real48.h"
#include "config/method_axes.h"
#include "device/reading_loop.h"
#include "units/value_text.h"
#include "workspace/commands.h"

namespace marvane {

namespace {

constexpr const char* kMeasuringText = "Measuring";
constexpr const char* kPauseText = "   Pause";
constexpr std::size_t kStopAtPoints = 16300;

}  // namespace

RunControl::RunControl(Workspace& ws, WindowPorts& ports, WindowOperations& ops, ValvesPart& valves,
                       DeviceLibrary& device, ReadingLoops& loops, const Clock& clock)
    : ws_(ws), ports_(ports), ops_(ops), valves_(valves), device_(device), loops_(loops), clock_(clock) {}

void RunControl::Register(CommandTable& table) {
  table.Add(CM_RUN, [this](int) { Run(); });
  table.Add(CM_PAUSE, [this](int) { Pause(); });
  table.Add(CM_STOP, [this](int) { Stop(); });
}

void RunControl::SetUp() { ws_.runState = RunState::Idle; }

double RunControl::Now() const { return RoundToReal48(clock_.NowMs() / 1000.0); }

bool RunControl::ClaimSystem() {
  for (std::uint16_t module : {TimerModule, PotentialMeterModule}) {
    if (device_.DevQuery(module, kReadinessRequest) != kReadyAnswer) {
      ShowNotice(ports_.boxes, kNoticeSystemNotReady);
      return false;
    }
  }
  if (!device_.DevGetInfo(kOwnerSelector, 0.0).empty()) {
    ShowNotice(ports_.boxes, kNoticeSystemInUse);
    return false;
  }
  device_.DevSetInfo(kOwnerSelector, kOwnerName);
  return true;
}

void RunControl::ReleaseSystem() {
  if (device_.DevGetInfo(kOwnerSelector, 0.0) == kOwnerName) device_.DevSetInfo(kOwnerSelector, "");
}

void RunControl::ConfigureMeter() {
  device_.DevSetParameter(kMeterSetupParameter, kMeterSetupValue);
  SendInputRange();
}

void RunControl::SendInputRange() { device_.DevSetParameter(kInputRangeParameter, 1.5 * ws_.potentialAxis.magnitude); }

void RunControl::StartTimer() { ports_.timer.StartTimer(RoundHalfEven(ws_.method().period.ToDouble() * 1000.0)); }

void RunControl::Run() {
  if (ws_.runState == RunState::Measuring) return;
  if (ws_.runState == RunState::Paused) {
    // Resume: the time goes on from where it stopped; the cycles start again.
    ports_.status.SetControlText(ST_STATUS, kMeasuringText);
    StartTimer();
    ws_.runState = RunState::Measuring;
    const double now = Now();
    runStartTime_ = RoundToReal48(runStartTime_ + now - pauseStartTime_);
    cycleStartTime_ = now;
    scheduleIndex_ = 1;
    cycleNumber_ = 1;
    if (listener_) listener_->RunResumed();
    return;
  }
  if (!ops_.CanDiscard()) {
    ops_.Command(CM_STOP);
    return;
  }
  if (ws_.runState == RunState::Idle && !ClaimSystem()) return;
  ports_.status.SetControlText(ST_STATUS, kMeasuringText);
  MethodRecord& method = ws_.method();
  method.description[0].set(CurrentDateText());
  method.description[1].set(CurrentTimeText());
  ws_.runState = RunState::Measuring;
  ws_.document.dataModified = true;
  ws_.document.untitled = true;
  ws_.graph.SetFirstPointPending();
  ws_.series.Reset({}, PointCapacity, 0);
  ports_.status.SetCaption(kProgramName);
  ws_.graph.EndZoomForRun(method, ws_.timeAxis);
  ws_.graph.DrawGraphFrame(ports_.surface.Surface(), ws_.graphSource(), ports_.status);
  ports_.surface.ShowSurface();
  ++runId_;  // results of an earlier run's readings are dropped from here on
  timerHeld_ = false;
  StartTimer();
  scheduleIndex_ = 1;
  cycleNumber_ = 1;
  valves_.SetValveOutputsOfEntry(1);
  ConfigureMeter();
  const double now = Now();
  runStartTime_ = now;
  cycleStartTime_ = now;
  device_.DevWriteValue(PotentialMeterModule, kStartReading);
  currentPotential_ = RoundToReal48(device_.DevReadValue(PotentialMeterModule));
  if (listener_) listener_->RunStarted(method);
}

void RunControl::Pause() {
  if (ws_.runState == RunState::PausedBeforeStart || ws_.runState == RunState::Paused) return;
  if (ws_.runState == RunState::Idle) {
    if (!ClaimSystem()) return;
    ConfigureMeter();
  }
  if (ws_.runState == RunState::Measuring) pauseStartTime_ = Now();
  valves_.SetValveOutputsOfEntry(kPauseEntry);
  ports_.timer.KillTimer();
  timerHeld_ = false;
  const bool wasMeasuring = ws_.runState == RunState::Measuring;
  ws_.runState = wasMeasuring ? RunState::Paused : RunState::PausedBeforeStart;
  loops_.Cancel(runId_);
  ports_.status.SetControlText(ST_STATUS, kPauseText);
  ports_.status.SetControlText(ST_POTENTIAL, "");
  if (wasMeasuring && listener_) listener_->RunPaused();
}

void RunControl::Stop() {
  const bool wasRunning = ws_.runState == RunState::Measuring || ws_.runState == RunState::Paused;
  valves_.SetValveOutputsOfEntry(kStopEntry);
  ReleaseSystem();
  ws_.runState = RunState::Idle;
  ports_.timer.KillTimer();
  timerHeld_ = false;
  loops_.Cancel(runId_);
  for (int id : {ST_STATUS, ST_JOURNAL, ST_TIME, ST_POTENTIAL, ST_COUNT, ST_CHARGE})
    ports_.status.SetControlText(id, "");
  if (wasRunning && listener_) listener_->RunStopped();
}

void RunControl::PotentialRangeChanged() {
  if (ws_.runState != RunState::Idle) SendInputRange();
}

void RunControl::PeriodChanged() {
  if (ws_.runState == RunState::Measuring) StartTimer();
}

void RunControl::OnTimer() {
  if (tickInFlight_) {
    timerHeld_ = true;  // as the platform's timer messages coalesce: one at most
    return;
  }
  BeginTick();
}

void RunControl::BeginTick() {
  // Steps 1 to 5 on the window's thread.
  const std::int32_t samplingWindow = SamplingWindowMs(ws_.method().period.ToDouble());
  const double now = Now();
  const double elapsedTime = RoundToReal48(now - runStartTime_);
  const double timeInCycle = RoundToReal48(now - cycleStartTime_);
  if (timeInCycle >= ws_.valves.cycleTime) {
    cycleStartTime_ = now;
    ++cycleNumber_;
    scheduleIndex_ = 0;
  }
  const int k = scheduleIndex_ + 1;
  const ValveEvent& next = ws_.valves.schedule.entries[static_cast<std::size_t>(k)];
  if ((k == 1 || (k <= 99 && next.time != 0)) && next.time <= timeInCycle) {
    scheduleIndex_ = k;
    valves_.SetValveOutputs(next.openMask);
  }
  // Step 6 on the device thread; the rest when its readings come back.
  tickInFlight_ = true;
  loops_.StartReadingLoop(runId_, samplingWindow,
                          [this, elapsedTime](const ReadingResult& result) { FinishTick(result, elapsedTime); });
}

void RunControl::FinishTick(const ReadingResult& result, double elapsedTime) {
  tickInFlight_ = false;
  // A loop of an earlier run, or one that Pause or Stop cut short, belongs to no tick.
  const bool belongs = result.runId == runId_ && !result.cancelled && result.count > 0;
  if (belongs) {
    // Steps 7 and 8.
    const DampingFactors& d = ws_.damping;
    currentPotential_ = RoundToReal48(d.dampingFactor * currentPotential_ +
                                      d.dampingComplement * (result.sum / static_cast<double>(result.count)));
    const MethodRecord& method = ws_.method();
    ports_.status.SetControlText(
        ST_POTENTIAL, AxisValueText(ws_.potentialAxis, currentPotential_ + method.potentialShift.ToDouble()));
  }
  if (belongs && ws_.runState == RunState::Measuring) {
    // Steps 10 to 13.
    ports_.status.SetControlText(ST_TIME, AxisValueText(ws_.timeAxis, elapsedTime));
    const DataPoint point = DataPoint::Make(elapsedTime, currentPotential_);
    ws_.series.Append(point);
    // A point recorded after a Save in the middle of a run is unsaved again.
    ws_.document.dataModified = true;
    if (listener_) listener_->PointAdded(point);
    ports_.status.SetControlText(ST_COUNT, std::to_string(ws_.series.size()));
    ws_.graph.PlotPoint(ports_.surface.Surface(), ws_.graphSource(), elapsedTime, currentPotential_);
    ports_.surface.ShowSurface();
    // Steps 14 to 16, in this order; a tick may both pause and stop.
    const DisplaySettings& display = ws_.settings.display;
    const CompiledValves& valves = ws_.valves;
    if (display.usingValves != 0 && valves.cycleCount != 0 && cycleNumber_ > valves.cycleCount) ops_.Command(CM_PAUSE);
    if (ws_.series.size() == kStopAtPoints) ops_.Command(CM_STOP);
    if (display.stopIfMaxTime != 0 && elapsedTime >= ws_.timeAxis.maxValue) ops_.Command(CM_STOP);
  }
  if (timerHeld_ && ws_.runState == RunState::Measuring) {
    timerHeld_ = false;
    BeginTick();
  }
}

}  // namespace marvane
