#include "measure/run_control.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/real48.h"
#include "config/method_axes.h"
#include "device/module_watch.h"
#include "device/reading_loop.h"
#include "units/value_text.h"
#include "workspace/commands.h"
#include "workspace/status_readouts.h"

namespace marvane {

namespace {

constexpr const char* kMeasuringText = "Measuring";
constexpr const char* kPauseText = "   Pause";
constexpr std::size_t kStopAtPoints = 16300;
constexpr const char* kUnusableReadingText =
    "The measuring system gave a reading that is not a number. Such readings are left out of the points, and a "
    "tick without a usable reading records no point.";

// Seconds on the nominal clock, in whole microseconds: times that are whole numbers of
// milliseconds (or of the Real48 steps of a duration text) then compare exactly.
std::int64_t Micros(double seconds) { return std::llround(seconds * 1e6); }

// The timer's interval for a period in seconds: whole milliseconds, halves to even.
int IntervalMs(double period) { return RoundHalfEven(period * 1000.0); }

}  // namespace

std::string RunStatusText(RunState state) {
  switch (state) {
    case RunState::Measuring:
      return kMeasuringText;
    case RunState::Paused:
    case RunState::PausedBeforeStart:
      return kPauseText;
    case RunState::Idle:
      break;
  }
  return "";
}

RunControl::RunControl(Workspace& ws, WindowPorts& ports, WindowOperations& ops, ValvesPart& valves,
                       DeviceLibrary& device, ReadingLoops& loops, const Clock& clock)
    : ws_(ws), ports_(ports), ops_(ops), valves_(valves), device_(device), loops_(loops), clock_(clock) {}

void RunControl::Register(CommandTable& table) {
  table.Add(CM_RUN, [this](int) { Run(); });
  table.Add(CM_PAUSE, [this](int) { Pause(); });
  table.Add(CM_STOP, [this](int) { Stop(); });
}

void RunControl::SetUp() { ws_.runState = RunState::Idle; }

double RunControl::Seconds(double ms) { return RoundToReal48(ms / 1000.0); }

double RunControl::Now() const { return Seconds(clock_.NowMs()); }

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

void RunControl::ReleaseSystem(DeviceLibrary& device) {
  if (device.DevGetInfo(kOwnerSelector, 0.0) == kOwnerName) device.DevSetInfo(kOwnerSelector, "");
}

void RunControl::CheckDevice(double limitMs) {
  if (!ws_.valveFault.empty()) AskValves(false);
  const double busyMs = loops_.BusyForMs();
  if (busyMs < limitMs) {
    noAnswerTold_ = false;  // it answered again: a later silence is told again
    return;
  }
  if (noAnswerTold_) return;
  noAnswerTold_ = true;
  ports_.boxes.MessageBox("The measuring system does not answer: its driver has been busy with one call for " +
                              std::to_string(static_cast<long>(busyMs / 1000.0)) +
                              " s. Readings and valve outputs wait until it answers; Stop ends the run and keeps "
                              "its points.",
                          kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

void RunControl::ConfigureMeter() {
  device_.DevSetParameter(kMeterSetupParameter, kMeterSetupValue);
  SendInputRange();
}

void RunControl::SendInputRange() { device_.DevSetParameter(kInputRangeParameter, 1.5 * ws_.potentialAxis.magnitude); }

void RunControl::StartTimer(double originMs, std::int64_t nominalUs) {
  const int interval = IntervalMs(ws_.method().period.ToDouble());
  gridOriginMs_ = originMs;
  gridNominalUs_ = nominalUs;
  gridIntervalUs_ = std::int64_t{interval} * 1000;
  ports_.timer.StartTimer(originMs, interval);
}

void RunControl::Run() {
  if (ws_.runState == RunState::Measuring) return;
  if (ws_.runState == RunState::Paused) {
    // Resume: the time goes on from where it stopped; the cycles start again.
    ports_.status.SetControlText(ST_STATUS, kMeasuringText);
    // The timer's grid and the cycle's nominal clock start at the same reading.
    const double nowMs = clock_.NowMs();
    StartTimer(nowMs, 0);
    cycleStartUs_ = 0;
    ws_.runState = RunState::Measuring;
    runStartTime_ = RoundToReal48(runStartTime_ + Seconds(nowMs) - pauseStartTime_);
    scheduleIndex_ = 1;
    cycleNumber_ = 1;
    if (listener_) listener_->RunResumed();
    CheckModules();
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
  StatusReadouts readouts(ports_.status);
  ws_.graph.DrawGraphFrame(ports_.surface.Surface(), ws_.graphSource(), readouts);
  ports_.surface.ShowSurface();
  ++runId_;  // results of an earlier run's readings are dropped from here on
  timerHeld_ = false;
  scheduleIndex_ = 1;
  cycleNumber_ = 1;
  valves_.SetValveOutputsOfEntry(1);
  ConfigureMeter();
  // The run's start and its timer's grid are one reading of the clock: tick k stands at
  // k periods after the time the run's points count from.
  const double nowMs = clock_.NowMs();
  runStartTime_ = Seconds(nowMs);
  StartTimer(nowMs, 0);
  cycleStartUs_ = 0;
  device_.DevWriteValue(PotentialMeterModule, kStartReading);
  // A reading that is not a number does not start the filter: the first usable mean does.
  const double first = device_.DevReadValue(PotentialMeterModule);
  currentPotential_ = std::isfinite(first) ? RoundToReal48(first) : std::nan("");
  unusableTold_ = false;
  if (listener_) listener_->RunStarted(method);
  CheckModules();
}

void RunControl::CheckModules() {
  // What was known of the valves belongs to the time before: this run's answer tells.
  ws_.valveFault.clear();
  if (ws_.settings.display.usingValves != 0) AskValves(true);
  AskMeterRate();
}

void RunControl::AskValves(bool force) {
  const double nowMs = clock_.NowMs();
  if (!force && (valveAsking_ || nowMs - valveAskedMs_ < kValveWatchMs)) return;
  const std::uint64_t question = ++valveQuestion_;
  valveAsking_ = true;
  valveAskedMs_ = nowMs;
  loops_.Ask([](DeviceLibrary& device) { return ValveControllerFault(device); },
             [this, question](const std::string& fault) { ValvesAnswered(question, fault); });
}

void RunControl::ValvesAnswered(std::uint64_t question, const std::string& fault) {
  if (question != valveQuestion_) return;  // overtaken by a later question
  valveAsking_ = false;
  ws_.valveFault = fault;
  if (fault.empty()) {
    // It answers again: the status lets go of it, and a later fault is told again.
    valveFaultTold_ = false;
    if (!valveFaultShown_.empty() && ports_.status.ControlText(ST_RUN) == valveFaultShown_)
      ports_.status.SetControlText(ST_RUN, "");
    valveFaultShown_.clear();
    return;
  }
  ShowValveFault();
  if (valveFaultTold_) return;
  valveFaultTold_ = true;
  ports_.boxes.MessageBox(fault, kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

void RunControl::ShowValveFault() {
  if (ws_.valveFault.empty()) return;
  valveFaultShown_ = ws_.valveFault;
  ports_.status.SetControlText(ST_RUN, valveFaultShown_);
}

void RunControl::AskMeterRate() {
  const double period = ws_.method().period.ToDouble();
  loops_.Ask([period](DeviceLibrary& device) { return SlowMeterWarning(device, period); },
             [this](const std::string& warning) { MeterAnswered(warning); });
}

void RunControl::MeterAnswered(const std::string& warning) {
  // Told once for a meter and a period; a sequence's rows do not tell it again and again.
  if (warning == meterWarningTold_) return;
  meterWarningTold_ = warning;
  if (!warning.empty()) ports_.boxes.MessageBox(warning, kProgramName, MB_OK | MB_ICONEXCLAMATION);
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
  ports_.status.SetControlText(ST_RUN, "");
  ShowValveFault();
  if (wasMeasuring && listener_) listener_->RunPaused();
}

void RunControl::Stop() {
  // Nothing here waits on the driver: the valves' stop state and the release are queued
  // for the device thread, which makes them when the driver is free, and the run ends
  // at once with its points.
  const bool wasRunning = ws_.runState == RunState::Measuring || ws_.runState == RunState::Paused;
  valves_.SetValveOutputsOfEntry(kStopEntry);
  loops_.Post([](DeviceLibrary& device) { ReleaseSystem(device); });
  ws_.runState = RunState::Idle;
  ports_.timer.KillTimer();
  timerHeld_ = false;
  loops_.Cancel(runId_);
  // The point count stays: the finished run's size.
  for (int id : {ST_STATUS, ST_JOURNAL, ST_TIME, ST_POTENTIAL, ST_CHARGE, ST_RUN}) ports_.status.SetControlText(id, "");
  ShowValveFault();
  if (wasRunning && listener_) listener_->RunStopped();
}

void RunControl::PotentialRangeChanged() {
  if (ws_.runState != RunState::Idle) SendInputRange();
}

void RunControl::PeriodChanged() {
  if (ws_.runState != RunState::Measuring) return;
  AskMeterRate();  // the meter may not keep up with the new period
  // A new grid from now on; the nominal clock goes on from where the old grid has it now.
  const double nowMs = clock_.NowMs();
  StartTimer(nowMs, gridNominalUs_ + std::llround((nowMs - gridOriginMs_) * 1000.0));
  // A tick held from the old grid has its index there: on the new grid it would stand
  // later, and its readings would count from a time still to come. The new grid's
  // first tick takes its place.
  timerHeld_ = false;
}

void RunControl::OnTimer(const TimerTick& tick) {
  if (tickInFlight_) {
    timerHeld_ = true;  // as the platform's timer messages coalesce: the latest one at most
    heldTick_ = tick;
    return;
  }
  BeginTick(tick);
}

void RunControl::BeginTick(const TimerTick& tick) {
  // Steps 1 to 5 on the window's thread: the point's time as measured, the cycle on the grid.
  const std::int32_t samplingWindow = SamplingWindowMs(ws_.method().period.ToDouble());
  const double elapsedTime = RoundToReal48(Seconds(tick.measuredMs) - runStartTime_);
  const std::int64_t tickUs = gridNominalUs_ + tick.index * gridIntervalUs_;
  const std::int64_t timeInCycleUs = tickUs - cycleStartUs_;
  const std::int64_t cycleTimeUs = Micros(ws_.valves.cycleTime);
  if (timeInCycleUs >= cycleTimeUs) {
    // The new cycle starts at its nominal time: the last whole cycle time not after the tick.
    cycleStartUs_ = cycleTimeUs > 0 ? cycleStartUs_ + timeInCycleUs / cycleTimeUs * cycleTimeUs : tickUs;
    ++cycleNumber_;
    scheduleIndex_ = 0;
  }
  const int k = scheduleIndex_ + 1;
  const ValveEvent& next = ws_.valves.schedule.entries[static_cast<std::size_t>(k)];
  if ((k == 1 || (k <= 99 && next.time != 0)) && Micros(next.time) <= timeInCycleUs) {
    scheduleIndex_ = k;
    valves_.SetValveOutputs(next.openMask);
  }
  // Step 6 on the device thread; the rest when its readings come back. The readings count
  // from the tick's deadline on the grid (or from when it was taken, when a timer gave it
  // early), not from when they begin: a tick that reached this thread late reads that much
  // shorter, and its loop is over by the next deadline, which then falls due on time.
  const double dueMs = gridOriginMs_ + static_cast<double>(tick.index) * static_cast<double>(gridIntervalUs_) / 1000.0;
  tickInFlight_ = true;
  loops_.StartReadingLoop(
      runId_, std::min(dueMs, tick.measuredMs), samplingWindow,
      [this, elapsedTime, tickUs](const ReadingResult& result) { FinishTick(result, elapsedTime, tickUs); });
}

void RunControl::ShowRunStatus(double elapsedTime, std::int64_t tickUs) {
  if (!ws_.valveFault.empty()) {
    ShowValveFault();  // what matters more than the time left while it lasts
    return;
  }
  const DisplaySettings& display = ws_.settings.display;
  const CompiledValves& valves = ws_.valves;
  const bool cycles = display.usingValves != 0;
  const bool counted = cycles && valves.cycleCount != 0;
  std::string text;
  if (cycles) {
    text = "Cycle " + std::to_string(cycleNumber_);
    if (counted) text += " of " + std::to_string(valves.cycleCount);
  }
  // What ends the run's measuring first: its last cycle (on the grid) or the time axis.
  std::optional<double> left;
  if (counted) left = static_cast<double>(valves.cycleCount * Micros(valves.cycleTime) - tickUs) / 1e6;
  if (display.stopIfMaxTime != 0) {
    const double toMax = ws_.timeAxis.maxValue - elapsedTime;
    left = left ? std::min(*left, toMax) : toMax;
  }
  if (left) text += (text.empty() ? "" : ", ") + TimeLeftText(*left, TimeLeftForm::Seconds);
  ports_.status.SetControlText(ST_RUN, text);
}

void RunControl::FinishTick(const ReadingResult& result, double elapsedTime, std::int64_t tickUs) {
  tickInFlight_ = false;
  // A loop of an earlier run, or one that Pause or Stop cut short or that comes back after
  // them (its last reading made just before their Cancel), belongs to no tick.
  const bool belongs =
      result.runId == runId_ && !result.cancelled && result.count > 0 && ws_.runState == RunState::Measuring;
  if (result.runId == runId_ && result.unusable > 0 && !unusableTold_) {
    unusableTold_ = true;  // once a run, at the tick's end
    unusableToTell_ = true;
  }
  if (belongs) {
    // Steps 7 and 8, over the usable readings only.
    const DampingFactors& d = ws_.damping;
    const double mean = result.sum / static_cast<double>(result.count);
    currentPotential_ = RoundToReal48(
        std::isfinite(currentPotential_) ? d.dampingFactor * currentPotential_ + d.dampingComplement * mean : mean);
    const MethodRecord& method = ws_.method();
    ports_.status.SetControlText(
        ST_POTENTIAL, AxisValueText(ws_.potentialAxis, currentPotential_ + method.potentialShift.ToDouble()));
  }
  if (belongs) {
    // Steps 10 to 13.
    ports_.status.SetControlText(ST_TIME, AxisValueText(ws_.timeAxis, elapsedTime));
    const DataPoint point = DataPoint::Make(elapsedTime, currentPotential_);
    ws_.series.Append(point);
    // A point recorded after a Save in the middle of a run is unsaved again.
    ws_.document.dataModified = true;
    if (listener_) listener_->PointAdded(point);
    ports_.status.SetControlText(ST_COUNT, std::to_string(ws_.series.size()));
    ShowRunStatus(elapsedTime, tickUs);
    ws_.graph.PlotPoint(ports_.surface.Surface(), ws_.graphSource(), elapsedTime, currentPotential_);
    ports_.surface.ShowSurface();
    // Steps 14 to 16, in this order; a tick may both pause and stop.
    const DisplaySettings& display = ws_.settings.display;
    const CompiledValves& valves = ws_.valves;
    if (display.usingValves != 0 && valves.cycleCount != 0 && cycleNumber_ > valves.cycleCount) ops_.Command(CM_PAUSE);
    if (ws_.series.size() == kStopAtPoints) ops_.Command(CM_STOP);
    if (display.stopIfMaxTime != 0 && elapsedTime >= ws_.timeAxis.maxValue) ops_.Command(CM_STOP);
  }
  if (listener_) listener_->TickEnded();
  // The valves of a measuring run are watched tick by tick (at most every kValveWatchMs);
  // an answer that tells a fault may open a box, so only once the tick is over.
  if (ws_.runState == RunState::Measuring && ws_.settings.display.usingValves != 0) AskValves(false);
  if (unusableToTell_) {
    unusableToTell_ = false;
    ports_.boxes.MessageBox(kUnusableReadingText, kProgramName, MB_OK | MB_ICONEXCLAMATION);
  }
  // A message box at the tick's end runs ticks of its own: the held one may be taken.
  if (timerHeld_ && !tickInFlight_ && ws_.runState == RunState::Measuring) {
    timerHeld_ = false;
    BeginTick(heldTick_);
  }
}

}  // namespace marvane
