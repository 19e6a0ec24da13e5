#pragma once
// Running a sequence: for each row the sample changer goes to the row's position (module
// 26; without one the operator is asked to put the solution in place), the run control
// measures the row's injections (the method's cycles), and the run is saved as the row's
// data file in the sequence's folder. After the last row the calibration of the sequence
// is built and saved beside the runs with the results table (results.csv) and the AnIML
// document (results.animl).
//
// The runner drives the very run control of the window, through its commands Run, Pause
// and Stop, so the journal hears every run as it hears any other. It never waits: Poll,
// called after each tick and on a short timer, moves it on. A row that is cut short
// (Abort, Interrupt, a run stopped from the window) keeps its points in the row's
// ".interrupted.wvd" file, and the row is measured again when the sequence goes on.
//
// A row is never measured without its injections: when the run control finds that the
// valve controller does not take the valves' states (Workspace::valveFault, asked at each
// run's start and during it), the row is marked (ValvesFailedFileName, so that its results
// carry valves_failed whatever happens to the program) and the sequence pauses; Resume
// goes on with the row's run once the board answers. Without an operator the sequence
// ends there instead (SequenceEnd::DeviceFault).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audit/audit_trail.h"
#include "device/clock.h"
#include "device/device_library.h"
#include "sequence/animl.h"
#include "sequence/sequence.h"
#include "sequence/sequence_folder.h"
#include "sequence/sequence_results.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

enum class SequenceState {
  Idle,       // not started, or ended
  Moving,     // the changer goes to the row's position
  Measuring,  // the row's run is on
  Paused,     // by the operator, or a prompt answered Cancel
};

// DeviceFault: the valve controller failed during a row's run with nobody to resume the
// sequence (the headless tool); the row's points are kept as an Abort keeps them.
enum class SequenceEnd { Completed, Aborted, Failed, DeviceFault };

// What the window hears of a sequence; every call comes on the window's thread.
class SequenceListener {
 public:
  virtual ~SequenceListener() = default;
  virtual void RowStarted(std::size_t row) = 0;
  // The row's data file was written: the run's data is saved.
  virtual void RowSaved(std::size_t row, const std::filesystem::path& file) = 0;
  // The status text changed (row, time left, state).
  virtual void StatusChanged() = 0;
  // After the last row, an abort or a failure (message says what happened).
  virtual void Finished(SequenceEnd end, const std::string& message) = 0;
};

inline constexpr const char* kSequenceCaption = "Sequence";
// How long the sequence waits for a move of the changer before it asks the operator to
// put the solution in place by hand (or, with nobody to ask, ends).
inline constexpr double kChangerWaitMs = 120000.0;

// Where a sequence's results are: "/lab/river: results.csv, results.animl,
// calibration.cal", the folder and the files of them that were written.
std::string ResultFilesText(const std::filesystem::path& folder, const std::vector<std::string>& files);

// "Put NAME (position P) in place, then OK": the prompt without a sample changer.
std::string PlaceSolutionPrompt(const SequenceRow& row);
// The question when the changer has not arrived after kChangerWaitMs: OK goes on with the
// row, Cancel aborts the sequence.
std::string ChangerStalledPrompt(const SequenceRow& row);

class SequenceRunner {
 public:
  SequenceRunner(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device, const Clock& clock);

  void SetListener(SequenceListener* listener) { listener_ = listener; }
  // Whether an operator answers: with one (the window) a changer that does not arrive
  // asks ChangerStalledPrompt; without one (the headless tool) it ends the sequence.
  void SetOperatorPresent(bool present) { operatorPresent_ = present; }
  // Where the sequence's course is recorded: its start, each row's run and data file, the
  // files of its results, an end before the last row. What it recorded also goes into its
  // results document (results.animl).
  void SetAuditTrail(AuditTrail* trail) { audit_ = trail; }

  // Starts the sequence in folder (created when missing) at row first, 0-based (a
  // sequence that was cut short goes on at FirstRowToMeasure), to be calibrated with the
  // calibration settings settings (sequence_settings.h); the sequence and its settings
  // are copied into the folder first. False, with a message box that says why, when it
  // cannot start: a bad sequence, a run in progress, a folder that cannot be written.
  bool Start(const Sequence& sequence, const std::filesystem::path& folder, std::size_t first,
             const Calibration& settings);
  // Moves the sequence on: a move that ended, a row whose injections are done.
  void Poll();
  void Pause();
  void Resume();
  // Ends the sequence; a row being measured keeps its points in its interrupted file.
  void Abort();

  SequenceState state() const { return state_; }
  bool active() const { return state_ != SequenceState::Idle; }
  std::size_t currentRow() const { return row_; }
  const Sequence& sequence() const { return sequence_; }
  const std::filesystem::path& folder() const { return folder_; }
  // "Row 3 of 7, 2:40 left", "Paused at row 3 of 7", "Paused at row 3 of 7 (the valve
  // board does not answer)", "Moving to position 5, row 3 of 7"; empty when idle.
  std::string StatusText() const;
  // Seconds still to measure, from the method's cycle time and the rows' injections,
  // and the changer's moves still to come, each as long as the mean of those this
  // sequence has measured so far (none counted before the first move has ended).
  double SecondsLeft() const;
  // The mean time of the changer's moves measured in this sequence; none before one ended.
  std::optional<double> MoveSeconds() const;
  // The results of the last completed sequence.
  const std::optional<SequenceResults>& results() const { return results_; }
  // Every file of those results was written: calibration.cal (when there is a fit),
  // results.csv and results.animl.
  bool resultsWritten() const { return resultsWritten_; }
  // The files of those results that were written, in the order a LIMS takes them up:
  // results.csv, results.animl, calibration.cal.
  const std::vector<std::string>& resultFiles() const { return resultFiles_; }

 private:
  void BeginRow();
  void BeginMeasuring();
  // The move has not ended after kChangerWaitMs.
  void ChangerStalled();
  void FinishRow();
  // The valve controller failed in the row's run: the row is marked, and the sequence
  // pauses (or, with nobody to resume it, ends).
  void ValvesFailed();
  // Keeps the points of the row cut short; false when they could not be written.
  bool KeepInterruptedPoints(std::string& message);
  void Complete();
  void End(SequenceEnd end, const std::string& message);
  void RestoreMethod();
  void Audit(AuditAction action, AuditObject object, const std::filesystem::path& file, std::string item,
             std::optional<std::string> newValue = std::nullopt, std::optional<std::size_t> row = std::nullopt);
  bool RowRunComplete() const;
  void Notify();
  int Box(const std::string& text, std::uint16_t style);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  DeviceLibrary& device_;
  const Clock& clock_;
  SequenceListener* listener_ = nullptr;

  Sequence sequence_;
  std::vector<std::int64_t> injectionsFrom_;  // of the rows from i to the last, for each i
  std::filesystem::path folder_;
  Calibration settings_;  // the calibration's settings, without entries
  std::size_t row_ = 0;
  SequenceState state_ = SequenceState::Idle;
  bool pausedBeforeMeasuring_ = false;  // a pause that came before the row's run began
  bool pausedForValves_ = false;        // the valve controller failed in the row's run
  double moveStartMs_ = 0;
  bool moveUnderWay_ = false;  // the changer was sent and has not been seen in place
  double movedSeconds_ = 0;    // the sum of the moves measured in this sequence
  int movesMeasured_ = 0;
  bool operatorPresent_ = true;
  bool busy_ = false;  // in a message box: a nested Poll does nothing

  // The working method and display options as they were before the sequence.
  MethodRecord savedMethod_{};
  std::uint8_t savedUsingValves_ = 0;
  std::uint8_t savedStopIfMaxTime_ = 0;

  std::optional<SequenceResults> results_;
  bool resultsWritten_ = false;
  std::vector<std::string> resultFiles_;
  AuditTrail* audit_ = nullptr;
  std::vector<SequenceAuditEntry> audited_;  // this sequence's entries, for its results document
};

}  // namespace marvane
