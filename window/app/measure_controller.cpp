#include "app/measure_controller.h"

#include "workspace/commands.h"

namespace marvane {

MeasureController::MeasureController(const WindowPorts& ports, std::filesystem::path startDirectory,
                                     DeviceLibrary& device, ReadingLoops& loops, const Clock& clock,
                                     std::filesystem::path journalFolder, StoreService& store)
    : ports_(ports),
      ws_(std::move(startDirectory)),
      journal_(ws_, ports_, partOps_, journalFolder),
      journalLink_(journal_),
      auditLink_(ws_, journalLink_),
      document_(ws_, ports_, partOps_),
      graph_(ws_, ports_),
      methods_(ws_, ports_, partOps_),
      valves_(ws_, ports_, partOps_, device),
      run_(ws_, ports_, partOps_, valves_, device, loops, clock),
      parameters_(ws_, ports_, partOps_, run_),
      range_(ws_, ports_, partOps_, run_),
      report_(ws_, ports_, partOps_),
      print_(ws_, ports_, partOps_, clock),
      hardware_(ws_, ports_, partOps_, device, loops, clock),
      calibration_(ws_, ports_, partOps_, report_),
      sequence_(ws_, ports_, partOps_, device, clock, std::move(journalFolder)),
      results_(ws_, ports_, partOps_, store),
      store_(ports_, device, clock, sequence_.window(), calibration_.window()),
      shell_(ws_, ports_, partOps_, document_) {
  document_.Register(table_);
  document_.SetEvents(&auditLink_);
  run_.SetListener(&auditLink_);
  graph_.Register(table_);
  methods_.Register(table_);
  valves_.Register(table_);
  run_.Register(table_);
  parameters_.Register(table_);
  range_.Register(table_);
  report_.Register(table_);
  print_.Register(table_);
  print_.ConnectReport(report_);
  hardware_.Register(table_);
  calibration_.Register(table_);
  shell_.Register(table_);
  sequence_.Register(table_);
  results_.Register(table_);
  store_.Register(table_);
  shell_.AlsoAskBeforeClosing([this] { return calibration_.CanDiscard() && sequence_.window().CanClose(); });
  sequence_.window().SetDataSaved([this] { journalLink_.DataSaved(); });
  sequence_.window().SetPrinter(
      [this](const SequencePrintRequest& request) { print_.PrintDocument(request.title, SequenceDocument(request)); });
  calibration_.SetPrinter([this](const CalibrationPrintRequest& request) {
    print_.PrintDocument(request.title, CalibrationDocument(request));
  });
  results_.window().SetPrinter(
      [this](const ResultsPrintRequest& request) { print_.PrintDocument(request.title, ResultsDocument(request)); });
  // A result's run opens as File > Open would open it, after the unsaved-data question.
  results_.window().SetRunOpener(
      [this](const std::filesystem::path& file) { return document_.CanDiscard() && document_.LoadDataFile(file); });
  graph_.SetAxisDialogs([this](AxisDialog which) {
    // A double click beside an axis is that axis's command.
    if (RefusedDuringSequence(which == AxisDialog::Time ? CM_X_AXIS : CM_Y_AXIS)) return;
    if (which == AxisDialog::Time)
      range_.RunTimeAxisDialog(false);
    else
      range_.RunPotentialAxisDialog(false);
  });
}

// A failed load returns before Rebuild, leaving the derived state unbuilt; OfferDefaultSettings
// makes up for it. Replaced values are only kept here, and SetUp shows them.
LoadResult MeasureController::Construct() {
  LoadResult loaded = LoadSettings(ws_.startDirectory, ws_.settings);
  if (loaded.outcome == LoadOutcome::Failed) return loaded;
  replacedSettings_ = loaded.replaced;
  Rebuild(ws_);
  return loaded;
}

// True means the workspace is ready with default settings. A failure other than a damaged file is
// not offered and gives false at once.
bool MeasureController::OfferDefaultSettings(const LoadResult& failed) {
  if (failed.outcome != LoadOutcome::Failed || !failed.damaged) return false;
  // Fixed before the question, so that the name the operator reads is the one the file is then
  // moved to.
  const std::filesystem::path keptAs = SetAsideName(failed.path);
  const int answer =
      ports_.boxes.MessageBox(failed.error + "\n\nStart with the default settings? The damaged file is kept as " +
                                  keptAs.string() + ". No ends the program and leaves the file as it is.",
                              kProgramName, MB_YESNO | MB_ICONEXCLAMATION);
  if (answer != IDYES) return false;
  // The file is set aside before the defaults are taken; if that fails, the settings in memory
  // stay untouched as well.
  if (const FileResult setAside = SetAsideSettingsFile(failed.path, keptAs); !setAside) {
    ports_.boxes.MessageBox(setAside.error + ".\n\nThe program ends; the settings file has not been changed.",
                            kProgramName, MB_OK | MB_ICONHAND);
    return false;
  }
  UseDefaultSettings(ws_.settings);
  replacedSettings_.clear();
  Rebuild(ws_);
  return true;
}

void MeasureController::SetUp() {
  if (!replacedSettings_.empty()) {
    std::string text = "Some values in the settings file lie outside what the program accepts:\n";
    for (const std::string& line : replacedSettings_) text += "\n" + line;
    ports_.boxes.MessageBox(text, kProgramName, MB_OK | MB_ICONEXCLAMATION);
    replacedSettings_.clear();
  }
  run_.SetUp();       // run state Idle
  document_.SetUp();  // nothing unsaved, untitled, both dialogs at their first type
  graph_.SetCurvePen();
  valves_.SetUp();   // the options' check marks
  methods_.SetUp();  // a menu item for every user method
  methods_.ApplyCurrentMethod();
  graph_.ClearMouseState();  // no cursors, no zoom
  valves_.SetValveOutputsOfEntry(kStopEntry);
  store_.SetUp();  // what an earlier start could not send
}

void MeasureController::Command(int id) {
  // After the window is gone, nothing more is done.
  if (shell_.closed() || RefusedDuringSequence(id)) return;
  table_.Run(id);
}

void MeasureController::PartOperations::Command(int id) {
  if (!c_.shell_.closed()) c_.table_.Run(id);
}

bool MeasureController::RefusedDuringSequence(int command) {
  const std::string refusal = sequence_.Refusal(command);
  if (refusal.empty()) return false;
  ports_.boxes.MessageBox(refusal, kSequenceCaption, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// The parts hold this object as WindowOperations, so a call such as ops_.RepaintGraph() in
// JournalPart reaches the graph through here.
void MeasureController::RepaintGraph() { graph_.RepaintGraph(); }

bool MeasureController::CanDiscard() { return document_.CanDiscard(); }

bool MeasureController::Close() { return shell_.Close(); }

void MeasureController::OnSize(int clientWidth, int clientHeight, double layoutScale) {
  graph_.OnSize(clientWidth, clientHeight, layoutScale);
}

void MeasureController::OnPaint() { graph_.RepaintGraph(); }

void MeasureController::OnActivate(bool byClick) { graph_.OnActivate(byClick); }

void MeasureController::OnMouse(const MouseEvent& event) {
  if (shell_.closed()) return;
  // With Shift the left button sets the zero level, the method's potential shift: while a
  // sequence runs its line is not drawn and its setting refused as the command's is.
  const bool zeroLevel = event.shift && (event.kind == MouseEvent::LeftDown || event.kind == MouseEvent::LeftUp ||
                                         (event.kind == MouseEvent::Move && event.leftButton));
  if (zeroLevel && !sequence_.Refusal(CM_POTENTIAL_SHIFT).empty()) {
    if (event.kind == MouseEvent::LeftUp) RefusedDuringSequence(CM_POTENTIAL_SHIFT);
    return;
  }
  // Undoing the zoom changes the potential axis, which the meter's range follows.
  if (graph_.OnMouse(event)) run_.PotentialRangeChanged();
}

void MeasureController::OfferRecovery() {
  if (journal_.OfferRecovery(ws_, ports_)) auditLink_.Recovered();
  sequence_.OfferResume();
}

void MeasureController::SetAuditTrail(AuditTrail* trail) {
  auditLink_.SetAuditTrail(trail);
  methods_.SetAuditTrail(trail);
  hardware_.SetAuditTrail(trail);
  calibration_.window().SetAuditTrail(trail);
  sequence_.window().SetAuditTrail(trail);
  shell_.SetAuditTrail(trail);
}

void MeasureController::CheckDevice() {
  if (shell_.closed()) return;
  hardware_.CheckReload();
  // A reload is a long call by nature: the driver is given longer before it is told.
  run_.CheckDevice(hardware_.reloading() ? HardwarePart::kReloadNoAnswerMs : RunControl::kNoAnswerMs);
  store_.CheckReports();
}

void MeasureController::CheckStatus() {
  if (!shell_.closed()) print_.CheckStatus();
}

void MeasureController::OnTimer(const TimerTick& tick) {
  if (!shell_.closed()) run_.OnTimer(tick);
}

}  // namespace marvane
