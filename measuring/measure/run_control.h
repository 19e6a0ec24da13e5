#pragma once
// A measurement run: Run (201), Pause (202) and Stop (203) with the run state, claiming
// and releasing the measuring system, and the acquisition tick of timer 0.
//
// The tick's steps keep their order, but its reading loop runs on the device thread: steps
// 1 .. 5 run when the timer fires, the readings are handed to the reading loops, and steps
// 7 .. 16 run when their sum and count come back on the window's thread. At most one tick
// is in flight; a timer event that comes meanwhile is held and runs right after it. Each
// reading loop carries the run it belongs to, so a result of an earlier run is dropped.
// Of the timer events that come while a tick is in flight only the latest is held, as
// the platform's timer messages coalesce: when this thread is held up while three
// deadlines or more pass, the ticks between the first and the latest record no point.
// A tick's readings cover 80 % of the period from its deadline, wherever the loop begins:
// a tick that reaches this thread late (or is held) reads that much shorter, one reading
// at least, so its loop is over by the next deadline and that tick too comes on time.
//
// The valve cycle counts on the timer's own grid: tick k of a run stands at k periods after
// the run's start, a cycle starts at its nominal time (a whole number of cycle times after
// the run's start), and the cycle ends and valve events are decided on those nominal times,
// in whole microseconds. A tick that comes a little late thus switches the valves on the
// same tick as one on time; each point still keeps the time its tick was measured at.

#include <cstdint>
#include <string>

#include "device/clock.h"
#include "device/device_library.h"
#include "device/reading_loops.h"
#include "measure/run_adjustments.h"
#include "valves/valves_part.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The status field's word for a run in state: "Measuring", "   Pause" (three blanks) when
// paused before or after its start, empty when idle.
std::string RunStatusText(RunState state);

// What else a run tells as it goes; the run journal listens. Every call comes on the
// window's thread.
class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void RunStarted(const MethodRecord& method) = 0;
  virtual void PointAdded(const DataPoint& point) = 0;
  virtual void RunPaused() = 0;
  virtual void RunResumed() = 0;
  virtual void RunStopped() = 0;
  // A tick is over (its point recorded and drawn, its pause and stops done): what may
  // open a message box waits for this, as a box's event loop lets further ticks run.
  virtual void TickEnded() = 0;
};

class RunControl : public RunAdjustments {
 public:
  RunControl(Workspace& ws, WindowPorts& ports, WindowOperations& ops, ValvesPart& valves, DeviceLibrary& device,
             ReadingLoops& loops, const Clock& clock);

  void Register(CommandTable& table);
  // The set-up's part: the run state Idle.
  void SetUp();
  void SetListener(RunListener* listener) { listener_ = listener; }

  // Timer 0 fired.
  void OnTimer(const TimerTick& tick);

  // Called about once a second on the window's thread: a driver that has not come back
  // from a call for limitMs is told once in a message box (again after it answered). While
  // a fault of the valve controller is known, it is asked again, so that the fault is let
  // go of once the board answers.
  void CheckDevice(double limitMs = kNoAnswerMs);
  static constexpr double kNoAnswerMs = 5000.0;
  // While the valves are in use, a measuring run asks the valve controller at most this
  // often whether it took the valves' states (ValveControllerFault); a fault is told in
  // status text 907 while it lasts, once in a message box, and kept in
  // Workspace::valveFault for the sequence runner.
  static constexpr double kValveWatchMs = 500.0;

  // While the system is held, the meter's input range follows the potential axis.
  void PotentialRangeChanged() override;
  // While measuring, the timer follows the period.
  void PeriodChanged() override;

  bool tickInFlight() const { return tickInFlight_; }
  double currentPotential() const { return currentPotential_; }

 private:
  void Run();
  void Pause();
  void Stop();

  bool ClaimSystem();
  // On the device thread, through Post.
  static void ReleaseSystem(DeviceLibrary& device);
  void ConfigureMeter();
  // The meter's input range: 1.5 times the potential axis's magnitude (parameter 45).
  void SendInputRange();
  // Starts timer 0 on a grid from originMs (the clock's milliseconds); the grid's time
  // there is nominalUs on the run's nominal clock.
  void StartTimer(double originMs, std::int64_t nominalUs);
  double Now() const;                // system time in seconds, as a Real48
  static double Seconds(double ms);  // a clock reading in seconds, as a Real48

  void BeginTick(const TimerTick& tick);
  void FinishTick(const ReadingResult& result, double elapsedTime, std::int64_t tickUs);
  // Status text 907 after a tick: the cycle in progress and the time the run has left, or
  // the valve controller's fault while there is one.
  void ShowRunStatus(double elapsedTime, std::int64_t tickUs);

  // At a run's start and at its resume: the valve controller (when the valves are in use)
  // and whether the meter keeps up with the period. The answers come later, never waited for.
  void CheckModules();
  // Asks the valve controller whether it took the valves' states, unless a question is
  // under way or one was asked less than kValveWatchMs ago; force asks anew whatever.
  void AskValves(bool force);
  void ValvesAnswered(std::uint64_t question, const std::string& fault);
  // Status text 907 says the valve controller's fault, when there is one.
  void ShowValveFault();
  void AskMeterRate();
  void MeterAnswered(const std::string& warning);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  ValvesPart& valves_;
  DeviceLibrary& device_;
  ReadingLoops& loops_;
  const Clock& clock_;
  RunListener* listener_ = nullptr;

  double runStartTime_ = 0;  // moved on by the length of every pause
  double pauseStartTime_ = 0;
  // The timer's grid: tick k stands at gridNominalUs_ + k * gridIntervalUs_ on the nominal
  // clock, which starts at 0 with the run and again with each resume.
  double gridOriginMs_ = 0;
  std::int64_t gridNominalUs_ = 0;
  std::int64_t gridIntervalUs_ = 0;
  std::int64_t cycleStartUs_ = 0;  // the nominal start of the cycle in progress
  double currentPotential_ = 0;    // the damping filter's state, without the shift
  int scheduleIndex_ = 0;
  std::uint8_t cycleNumber_ = 0;  // 8 bits: wraps from 255 to 0

  std::uint64_t runId_ = 0;
  bool tickInFlight_ = false;
  bool timerHeld_ = false;  // a timer event came while a tick was in flight
  TimerTick heldTick_;
  bool noAnswerTold_ = false;
  bool unusableTold_ = false;    // this run's operator was told of unusable readings
  bool unusableToTell_ = false;  // and is to be, at the end of this tick

  std::uint64_t valveQuestion_ = 0;  // counts the questions: only the latest one's answer counts
  bool valveAsking_ = false;
  double valveAskedMs_ = -1e300;
  bool valveFaultTold_ = false;   // in a box, until the valve controller answers ready again
  std::string valveFaultShown_;   // what status text 907 was given for it
  std::string meterWarningTold_;  // told at a run's start; not again while it stays the same
};

}  // namespace marvane
