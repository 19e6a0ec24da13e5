#include "sequences/sequence_runner.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>

#include "calibration/calibration_file.h"
#include "common/atomic_file.h"
#include "data/data_file.h"
#include "sequence/animl.h"
#include "units/value_text.h"
#include "workspace/commands.h"

namespace marvane {

namespace {

std::string RowText(std::size_t row, std::size_t rows) {
  return "row " + std::to_string(row + 1) + " of " + std::to_string(rows);
}

// text as a sentence: with its full stop, one only.
std::string Sentence(const std::string& text) { return text.ends_with('.') ? text : text + "."; }

}  // namespace

std::string ResultFilesText(const std::filesystem::path& folder, const std::vector<std::string>& files) {
  std::string text = folder.string() + ":";
  for (std::size_t i = 0; i < files.size(); ++i) text += (i == 0 ? " " : ", ") + files[i];
  return text;
}

std::string PlaceSolutionPrompt(const SequenceRow& row) {
  return "Put " + row.name + " (position " + std::to_string(row.position) + ") in place, then OK";
}

std::string ChangerStalledPrompt(const SequenceRow& row) {
  return "The sample changer has not reached position " + std::to_string(row.position) + ". Put " + row.name +
         " in place by hand, then OK; Cancel aborts the sequence.";
}

SequenceRunner::SequenceRunner(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device,
                               const Clock& clock)
    : ws_(ws), ports_(ports), ops_(ops), device_(device), clock_(clock) {}

int SequenceRunner::Box(const std::string& text, std::uint16_t style) {
  busy_ = true;
  const int answer = ports_.boxes.MessageBox(text, kSequenceCaption, style);
  busy_ = false;
  return answer;
}

void SequenceRunner::Notify() {
  if (listener_) listener_->StatusChanged();
}

bool SequenceRunner::Start(const Sequence& sequence, const std::filesystem::path& folder, std::size_t first,
                           const Calibration& settings) {
  if (active()) return false;
  if (const std::string bad = CheckSequence(sequence); !bad.empty()) {
    Box(bad, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (ws_.runState != RunState::Idle) {
    Box("Stop the run in progress before starting a sequence.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    Box("Cannot make the folder " + folder.string() + ": " + ec.message(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The sequence and its calibration settings as they start, for a later start to go on with.
  FileResult written = SaveSequence(folder / kSequenceCopyName, sequence);
  if (written) written = SaveSequenceSettings(folder / kSequenceSettingsCopyName, settings);
  if (!written) {
    Box(written.error, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  sequence_ = sequence;
  // The injections from each row to the last, so that the time left costs the same
  // however many rows there are.
  injectionsFrom_.assign(sequence.size() + 1, 0);
  for (std::size_t i = sequence.size(); i-- > 0;) injectionsFrom_[i] = injectionsFrom_[i + 1] + sequence[i].injections;
  folder_ = folder;
  settings_ = CalibrationSettingsOf(settings);
  row_ = first;
  results_.reset();
  resultsWritten_ = false;
  resultFiles_.clear();
  audited_.clear();
  Audit(AuditAction::Started, AuditObject::SequenceTable, folder,
        std::to_string(sequence.size()) + " rows, from row " + std::to_string(first + 1));
  movedSeconds_ = 0;
  movesMeasured_ = 0;
  savedMethod_ = ws_.method();
  savedUsingValves_ = ws_.settings.display.usingValves;
  savedStopIfMaxTime_ = ws_.settings.display.stopIfMaxTime;
  // The valves run the injections, and a row's length is its injections, not the time axis.
  ws_.settings.display.usingValves = 1;
  ws_.settings.display.stopIfMaxTime = 0;
  if (row_ >= sequence_.size()) {
    state_ = SequenceState::Measuring;  // nothing left to measure: straight to the results
    Complete();
    return true;
  }
  BeginRow();
  return true;
}

void SequenceRunner::BeginRow() {
  const SequenceRow& row = sequence_[row_];
  pausedBeforeMeasuring_ = false;
  pausedForValves_ = false;
  moveUnderWay_ = false;
  // The row's injections are the cycles of the working method.
  ws_.method().valveProgram.cycleCountText.set(std::to_string(row.injections));
  Rebuild(ws_);
  if (listener_) listener_->RowStarted(row_);
  if (device_.DevQuery(SampleChangerModule, kReadinessRequest) == kReadyAnswer) {
    device_.DevWriteValue(SampleChangerModule, static_cast<std::uint8_t>(row.position));
    moveStartMs_ = clock_.NowMs();
    moveUnderWay_ = true;
    state_ = SequenceState::Moving;
    Notify();
    return;
  }
  state_ = SequenceState::Moving;
  Notify();
  if (Box(PlaceSolutionPrompt(row), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
    state_ = SequenceState::Paused;
    pausedBeforeMeasuring_ = true;
    Notify();
    return;
  }
  if (state_ != SequenceState::Moving) return;  // aborted meanwhile
  BeginMeasuring();
}

void SequenceRunner::ChangerStalled() {
  const SequenceRow& row = sequence_[row_];
  if (!operatorPresent_) {
    End(SequenceEnd::Failed, "The sample changer did not reach position " + std::to_string(row.position) + " within " +
                                 std::to_string(std::llround(kChangerWaitMs / 1000.0)) + " s (" +
                                 RowText(row_, sequence_.size()) + ").");
    return;
  }
  moveUnderWay_ = false;  // the operator puts the solution in place, or aborts
  if (Box(ChangerStalledPrompt(row), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
    Abort();
    return;
  }
  if (state_ != SequenceState::Moving) return;  // aborted meanwhile
  BeginMeasuring();
}

void SequenceRunner::BeginMeasuring() {
  // A new run of the row: a mark of an earlier one's failed valves goes with it.
  std::error_code ec;
  std::filesystem::remove(folder_ / ValvesFailedFileName(row_, sequence_[row_]), ec);
  ops_.Command(CM_RUN);
  if (ws_.runState != RunState::Measuring) {
    // The run control said why (system not ready, in use) or the operator kept the data.
    End(SequenceEnd::Failed, "The run of " + RowText(row_, sequence_.size()) + " did not start.");
    return;
  }
  state_ = SequenceState::Measuring;
  Audit(AuditAction::Started, AuditObject::Run, folder_ / RowFileName(row_, sequence_[row_]),
        RowText(row_, sequence_.size()) + ", " + sequence_[row_].name, std::nullopt, row_);
  Notify();
}

bool SequenceRunner::RowRunComplete() const {
  if (ws_.series.empty()) return false;
  const double length = sequence_[row_].injections * ws_.valves.cycleTime;
  return ws_.series.points().back().t() >= length - ws_.method().period.ToDouble();
}

void SequenceRunner::Poll() {
  if (busy_) return;
  switch (state_) {
    case SequenceState::Idle:
      return;
    case SequenceState::Moving: {
      if (!moveUnderWay_) return;  // the operator is putting the solution in place
      if (device_.DevQuery(SampleChangerModule, kReadinessRequest) == kReadyAnswer) {
        moveUnderWay_ = false;
        movedSeconds_ += (clock_.NowMs() - moveStartMs_) / 1000.0;
        ++movesMeasured_;
        BeginMeasuring();
      } else if (clock_.NowMs() - moveStartMs_ > kChangerWaitMs) {
        ChangerStalled();
      }
      return;
    }
    case SequenceState::Paused:
      // A run resumed from the window's own Run goes on as the sequence's.
      if (!pausedBeforeMeasuring_ && ws_.runState == RunState::Measuring) {
        state_ = SequenceState::Measuring;
        Notify();
      }
      return;
    case SequenceState::Measuring:
      break;
  }
  if (!ws_.valveFault.empty() && ws_.runState != RunState::Idle) {
    ValvesFailed();
    return;
  }
  if (ws_.runState == RunState::Measuring) {
    Notify();  // the time left moves on
    return;
  }
  if (RowRunComplete()) {
    FinishRow();
    return;
  }
  if (ws_.runState == RunState::Paused) {
    state_ = SequenceState::Paused;  // paused from the window
    Notify();
    return;
  }
  std::string message;
  KeepInterruptedPoints(message);
  End(SequenceEnd::Aborted,
      "The run of " + RowText(row_, sequence_.size()) + " was stopped before its last injection. " + message);
}

void SequenceRunner::FinishRow() {
  if (ws_.runState != RunState::Idle) ops_.Command(CM_STOP);
  const std::filesystem::path file = folder_ / RowFileName(row_, sequence_[row_]);
  const WriteResult written = WriteDataFile(file, ws_.series, ws_.method());
  if (!written) {
    // The points stay in the window, unsaved, for the operator to save. A full disk is
    // told in the words every report of one starts with.
    End(SequenceEnd::Failed, written.outcome == WriteOutcome::FullDisk
                                 ? std::string(kFullDiskText) + " " + written.error
                                 : "Cannot write " + file.string() + ": " + written.error);
    return;
  }
  ws_.document.dataModified = false;
  ws_.document.untitled = false;
  ws_.document.dataPath = file;
  ws_.document.fileName = file.filename().string();
  Audit(AuditAction::Created, AuditObject::File, file, "data file of " + RowText(row_, sequence_.size()),
        AuditFileDigest(file.string()), row_);
  if (listener_) listener_->RowSaved(row_, file);
  ++row_;
  if (row_ < sequence_.size()) {
    BeginRow();
  } else {
    Complete();
  }
}

void SequenceRunner::ValvesFailed() {
  const SequenceRow& row = sequence_[row_];
  // Written before anything else, so that the mark outlives whatever comes next.
  const FileResult marked = WriteFileAtomically(folder_ / ValvesFailedFileName(row_, row), ws_.valveFault + "\n");
  const std::string unmarked =
      marked ? "" : " The row's run could not be marked as one whose valves failed (" + marked.error + ").";
  if (RowRunComplete()) {
    // Its injections are done: the row is saved with its mark; the next row's start asks
    // the valve controller again.
    if (!marked) Box(unmarked.substr(1), MB_OK | MB_ICONEXCLAMATION);
    FinishRow();
    return;
  }
  if (!operatorPresent_) {
    if (ws_.runState != RunState::Idle) ops_.Command(CM_STOP);
    std::string kept;
    KeepInterruptedPoints(kept);
    End(SequenceEnd::DeviceFault, "The valves failed in the run of " + RowText(row_, sequence_.size()) +
                                      ", so the sequence ends there." + (kept.empty() ? "" : " " + kept) + unmarked);
    return;
  }
  // The operator was told of the fault by the run control; the sequence waits for Resume.
  if (ws_.runState == RunState::Measuring) ops_.Command(CM_PAUSE);
  state_ = SequenceState::Paused;
  pausedForValves_ = true;
  Notify();
  if (!marked) Box(unmarked.substr(1), MB_OK | MB_ICONEXCLAMATION);
}

bool SequenceRunner::KeepInterruptedPoints(std::string& message) {
  if (ws_.series.empty()) return true;
  const std::filesystem::path file = folder_ / InterruptedRowFileName(row_, sequence_[row_]);
  const WriteResult written = WriteDataFile(file, ws_.series, ws_.method());
  if (!written) {
    // The run's journal keeps them meanwhile: the window offers it at the next start, and
    // the tool's --resume keeps them in the interrupted file.
    message = "Its points could not be kept (" + written.error + "); " +
              (operatorPresent_ ? "save them from the window." : "the run's journal keeps them for --resume.");
    return false;
  }
  ws_.document.dataModified = false;
  Audit(AuditAction::Created, AuditObject::File, file, "points of " + RowText(row_, sequence_.size()) + ", cut short",
        AuditFileDigest(file.string()), row_);
  if (listener_) listener_->RowSaved(row_, file);
  message = "Its points are in " + file.filename().string() + ".";
  return true;
}

void SequenceRunner::Complete() {
  results_ = CalibrateSequence(sequence_, folder_, settings_);
  // Signed results are never written over: they go aside as their version first, and
  // where they cannot, no result file is written.
  const KeptResults kept = KeepSignedResults(folder_);
  if (!kept) {
    resultsWritten_ = false;
    End(SequenceEnd::Failed, Sentence(kept.result.error) + " The results are not written.");
    return;
  }
  if (kept.kept)
    Audit(AuditAction::Created, AuditObject::File, *kept.kept,
          "signed results version " + std::to_string(kept.keptVersion) + ", kept before results version " +
              std::to_string(kept.version) + " is written",
          AuditFileDigest(*kept.kept));
  resultsWritten_ = true;
  std::string problems;
  std::vector<std::string> written;
  // Each file written is recorded with its digest; the results document carries what the
  // sequence recorded up to it.
  const auto note = [&](const std::filesystem::path& file, const FileResult& r) {
    if (!r) {
      problems += (problems.empty() ? "" : " ") + Sentence(r.error);
      resultsWritten_ = false;
      return;
    }
    written.push_back(file.filename().string());
    Audit(AuditAction::Created, AuditObject::File, file, "results of the sequence", AuditFileDigest(file.string()));
  };
  const std::filesystem::path calibrationFile = folder_ / kSequenceCalibrationName;
  if (results_->fit.ok) {
    // Without a fit there is no calibration to keep: every row of results.csv says no_fit.
    const std::string unfit = CheckCalibrationForSave(results_->calibration);
    note(calibrationFile, unfit.empty() ? SaveCalibration(calibrationFile, results_->calibration)
                                        : Refusal("cannot write " + calibrationFile.string(), unfit));
  }
  note(folder_ / kResultsCsvName, WriteFileAtomically(folder_ / kResultsCsvName, ResultsCsv(*results_)));
  // Written as it is made, a run at a time, so that a long sequence's results do not
  // have to fit in memory.
  const std::int64_t madeAt =
      ResultsTimeOfRows(sequence_, folder_).value_or(static_cast<std::int64_t>(std::time(nullptr)));
  note(folder_ / kResultsAnimlName,
       SaveResultsAnIML(folder_ / kResultsAnimlName, sequence_, folder_, *results_, AnimlContext{madeAt, audited_}));
  // In the order a LIMS takes them up: the table, the document, then the calibration.
  for (const char* name : {kResultsCsvName, kResultsAnimlName, kSequenceCalibrationName})
    if (std::find(written.begin(), written.end(), name) != written.end()) resultFiles_.push_back(name);
  if (!results_->fit.ok)
    problems = "No calibration: " + Sentence(results_->fit.error) + (problems.empty() ? "" : " ") + problems;
  const std::string where =
      resultFiles_.empty() ? std::string() : " Its results are in " + ResultFilesText(folder_, resultFiles_) + ".";
  End(problems.empty() ? SequenceEnd::Completed : SequenceEnd::Failed,
      (problems.empty() ? std::string("The sequence is measured.") : problems) + where);
}

void SequenceRunner::RestoreMethod() {
  ws_.method() = savedMethod_;
  ws_.settings.display.usingValves = savedUsingValves_;
  ws_.settings.display.stopIfMaxTime = savedStopIfMaxTime_;
  Rebuild(ws_);
}

void SequenceRunner::End(SequenceEnd end, const std::string& message) {
  if (end != SequenceEnd::Completed)
    Audit(AuditAction::Aborted, AuditObject::SequenceTable, folder_,
          (row_ < sequence_.size() ? "at " + RowText(row_, sequence_.size()) + ": " : std::string()) + message);
  if (ws_.runState != RunState::Idle) ops_.Command(CM_STOP);
  state_ = SequenceState::Idle;
  RestoreMethod();
  Notify();
  if (listener_) listener_->Finished(end, message);
}

void SequenceRunner::Audit(AuditAction action, AuditObject object, const std::filesystem::path& file, std::string item,
                           std::optional<std::string> newValue, std::optional<std::size_t> row) {
  if (audit_ == nullptr) return;
  audited_.push_back(SequenceAuditEntry{
      audit_->Record(AuditChange(action, object, file.string(), std::move(item), std::nullopt, std::move(newValue))),
      row});
}

void SequenceRunner::Pause() {
  if (state_ == SequenceState::Measuring) {
    ops_.Command(CM_PAUSE);
    state_ = SequenceState::Paused;
  } else if (state_ == SequenceState::Moving) {
    state_ = SequenceState::Paused;
    pausedBeforeMeasuring_ = true;
    moveUnderWay_ = false;  // Resume sends the changer again
  }
  Notify();
}

void SequenceRunner::Resume() {
  if (state_ != SequenceState::Paused) return;
  pausedForValves_ = false;
  if (pausedBeforeMeasuring_) {
    BeginRow();
    return;
  }
  ops_.Command(CM_RUN);
  if (ws_.runState == RunState::Measuring) state_ = SequenceState::Measuring;
  Notify();
}

void SequenceRunner::Abort() {
  if (!active()) return;
  std::string message = "The sequence was aborted at " + RowText(row_, sequence_.size()) + ".";
  if (state_ == SequenceState::Measuring || (state_ == SequenceState::Paused && !pausedBeforeMeasuring_)) {
    if (ws_.runState != RunState::Idle) ops_.Command(CM_STOP);
    std::string kept;
    KeepInterruptedPoints(kept);
    if (!kept.empty()) message += " " + kept;
  }
  End(SequenceEnd::Aborted, message);
}

std::optional<double> SequenceRunner::MoveSeconds() const {
  if (movesMeasured_ == 0) return std::nullopt;
  return movedSeconds_ / movesMeasured_;
}

double SequenceRunner::SecondsLeft() const {
  if (!active() || row_ >= sequence_.size()) return 0;
  const double cycle = ws_.valves.cycleTime;
  double left = static_cast<double>(injectionsFrom_[row_]) * cycle;
  const bool rowBegun =
      (state_ == SequenceState::Measuring || state_ == SequenceState::Paused) && !pausedBeforeMeasuring_;
  if (rowBegun && !ws_.series.empty())
    left -= std::fmin(ws_.series.points().back().t(), sequence_[row_].injections * cycle);
  if (const std::optional<double> move = MoveSeconds()) {
    // Each row after this one moves the changer; this row's move is still to come when
    // it is under way (what is left of it) or when a pause before measuring sends it again.
    left += static_cast<double>(sequence_.size() - row_ - 1) * *move;
    if (moveUnderWay_) {
      left += std::fmax(0.0, *move - (clock_.NowMs() - moveStartMs_) / 1000.0);
    } else if (state_ == SequenceState::Paused && pausedBeforeMeasuring_) {
      left += *move;
    }
  }
  return std::fmax(0.0, left);
}

std::string SequenceRunner::StatusText() const {
  if (!active() || row_ >= sequence_.size()) return "";
  const std::string row = RowText(row_, sequence_.size());
  switch (state_) {
    case SequenceState::Moving:
      return "Moving to position " + std::to_string(sequence_[row_].position) + ", " + row;
    case SequenceState::Paused:
      return "Paused at " + row + (pausedForValves_ ? " (the valve board does not answer)" : "");
    default: {
      return "Row" + row.substr(3) + ", " + TimeLeftText(SecondsLeft(), TimeLeftForm::Clock);
    }
  }
}

}  // namespace marvane
