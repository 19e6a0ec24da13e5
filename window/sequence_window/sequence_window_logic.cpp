#include "sequence_window/sequence_window_logic.h"

#include <algorithm>
#include <system_error>

#include "calibration_settings/calibration_settings_dialog.h"
#include "common/atomic_file.h"
#include "journal/journal_files.h"
#include "records/record_versions.h"
#include "units/value_text.h"
#include "workspace/notices.h"

namespace marvane {

namespace {

constexpr const char* kResultsTitle = "Results of the sequence";

}  // namespace

SequenceWindow::SequenceWindow(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device,
                               const Clock& clock, std::filesystem::path stateFolder)
    : ws_(ws),
      ports_(ports),
      device_(device),
      runner_(ws, ports, ops, device, clock),
      stateFolder_(std::move(stateFolder)) {
  runner_.SetListener(this);
}

int SequenceWindow::Box(const std::string& text, std::uint16_t style) {
  return ports_.boxes.MessageBox(text, kSequenceCaption, style);
}

void SequenceWindow::Changed() {
  if (changed_) changed_();
}

std::filesystem::path SequenceWindow::FolderOf(const std::filesystem::path& file) {
  // stem() takes off just the last extension, so "river.2.csv" is measured into "river.2".
  return file.parent_path() / file.stem();
}

std::string SequenceWindow::CellText(std::size_t row, int column) const {
  return row < rows_.size() ? RowFieldText(rows_[row], column) : "";
}

namespace {

// "row 3": a row of the table as its entries name it.
std::string RowItem(std::size_t row) { return "row " + std::to_string(row + 1); }

// "standard, Std 1, 1e-05, 3, 2": the row's fields in the file's order.
std::string RowValue(const SequenceRow& row) {
  std::string text;
  for (int column = 0; column < kSequenceColumns; ++column)
    text += (column == 0 ? "" : ", ") + RowFieldText(row, column);
  return text;
}

// The column's name as the file's header has it.
std::string ColumnName(int column) {
  constexpr std::string_view header = kSequenceHeader;
  std::size_t from = 0;
  for (int c = 0; c < column; ++c) from = header.find(',', from) + 1;
  return std::string(header.substr(from, header.find(',', from) - from));
}

}  // namespace

void SequenceWindow::Audit(AuditAction action, std::string item, std::optional<std::string> oldValue,
                           std::optional<std::string> newValue) {
  if (audit_ != nullptr)
    audit_->Record(AuditChange(action, AuditObject::SequenceTable, path_.string(), std::move(item), std::move(oldValue),
                               std::move(newValue)));
}

bool SequenceWindow::SetCell(std::size_t row, int column, const std::string& text) {
  if (!editable() || row >= rows_.size()) return false;
  SequenceRow edited = rows_[row];
  std::string error;
  if (!SetRowField(edited, column, text, error)) {
    Box("Row " + std::to_string(row + 1) + ": " + error + ".", MB_OK | MB_ICONEXCLAMATION);
    Changed();  // the table shows the cell as it was
    return false;
  }
  if (edited == rows_[row]) return true;
  Audit(AuditAction::Modified, RowItem(row) + " " + ColumnName(column), RowFieldText(rows_[row], column),
        RowFieldText(edited, column));
  rows_[row] = std::move(edited);
  Told({TableChange::Cells, row, row});
  modified_ = true;
  Changed();
  return true;
}

std::size_t SequenceWindow::Add(std::size_t after) {
  if (!editable()) return after;
  SequenceRow row;
  row.name = "Sample " + std::to_string(rows_.size() + 1);
  std::size_t at = rows_.size();
  if (!rows_.empty()) {
    const std::size_t from = after < rows_.size() ? after : rows_.size() - 1;
    row = rows_[from];
    row.position = std::min(row.position + 1, kMaxPosition);
    at = from + 1;
  }
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
  Told({TableChange::Insert, at, at});
  Audit(AuditAction::Created, RowItem(at), std::nullopt, RowValue(row));
  modified_ = true;
  Changed();
  return at;
}

void SequenceWindow::Remove(std::size_t row) {
  if (!editable() || row >= rows_.size()) return;
  Audit(AuditAction::Deleted, RowItem(row), RowValue(rows_[row]), std::nullopt);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  Told({TableChange::Remove, row, row});
  modified_ = true;
  Changed();
}

bool SequenceWindow::MoveUp(std::size_t row) {
  if (!editable() || row == 0 || row >= rows_.size()) return false;
  Audit(AuditAction::Modified, RowItem(row) + " moved up", RowItem(row) + ": " + RowValue(rows_[row]),
        RowItem(row - 1) + ": " + RowValue(rows_[row]));
  std::swap(rows_[row - 1], rows_[row]);
  Told({TableChange::Cells, row - 1, row});
  modified_ = true;
  Changed();
  return true;
}

bool SequenceWindow::MoveDown(std::size_t row) {
  if (!editable() || row + 1 >= rows_.size()) return false;
  // Moving a row down is moving the one below it up; MoveUp swaps them, sets modified_ and
  // redraws.
  return MoveUp(row + 1);
}

bool SequenceWindow::Open() {
  if (!editable() || !CanClose()) return false;
  FileDialogRequest request = OneTypeRequest(kSequenceFileType, kSequenceExtension,
                                             path_.empty() ? ws_.startDirectory : path_.parent_path(), false);
  const std::optional<FileChoice> choice = ports_.files.GetOpenFileName(request);
  if (!choice) return false;
  SequenceLoad load = LoadSequence(choice->path);
  if (!load) {
    Box(load.error, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  rows_ = std::move(load.sequence);
  Told({TableChange::Reset});
  path_ = choice->path;
  modified_ = false;
  LoadSettingsOf(path_, true);
  Changed();
  return true;
}

void SequenceWindow::LoadSettingsOf(const std::filesystem::path& path, bool tell) {
  SequenceSettingsLoad load = LoadSequenceSettings(SequenceSettingsFile(path));
  settings_ = load ? std::move(load.settings) : DefaultSequenceSettings();
  settingsProblem_ = load ? std::string() : load.error;
  if (tell && !settingsProblem_.empty())
    Box(settingsProblem_ +
            ". The sequence does not run until its calibration settings are set (Calibration settings...) or the file "
            "is mended or removed.",
        MB_OK | MB_ICONEXCLAMATION);
}

bool SequenceWindow::EditSettings() {
  if (!editable()) return false;
  Calibration edited = settings_;
  if (!EditCalibrationSettings(ports_.dialogs, edited)) return false;
  Audit(AuditAction::Modified, "calibration settings", SequenceSettingsText(settings_), SequenceSettingsText(edited));
  settings_ = std::move(edited);
  settingsProblem_.clear();
  modified_ = true;
  Changed();
  return true;
}

bool SequenceWindow::Sign() {
  if (!editable()) return false;
  if (path_.empty()) {
    Box("Save and measure the sequence first: its results are what is signed.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const std::filesystem::path document = FolderOf(path_) / kResultsDocumentName;
  std::error_code ec;
  if (!std::filesystem::exists(document, ec)) {
    Box("The sequence has no results to sign yet: " + document.string() + " is not there.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const bool signedNow = SignRecordFile(ports_.dialogs, ports_.boxes, document, sign_).has_value();
  Changed();
  return signedNow;
}

bool SequenceWindow::SaveTo(const std::filesystem::path& path) {
  if (const FileResult written = SaveSequence(path, rows_); !written) {
    Box(written.error, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The calibration settings go beside the file where they are not the defaults, or a file
  // of them is there to be kept in step; one that could not be used stays as it is.
  const std::filesystem::path settingsFile = SequenceSettingsFile(path);
  std::error_code ec;
  const bool settingsThere = std::filesystem::exists(settingsFile, ec);
  if (settingsProblem_.empty() && (settingsThere || settings_ != DefaultSequenceSettings())) {
    if (const FileResult written = SaveSequenceSettings(settingsFile, settings_); !written) {
      Box(written.error + ". The sequence file is saved; its calibration settings are not.",
          MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (audit_ != nullptr)
      audit_->Record(AuditChange(settingsThere ? AuditAction::Modified : AuditAction::Created, AuditObject::File,
                                 settingsFile.string(), "calibration settings of the sequence", std::nullopt,
                                 AuditFileDigest(settingsFile.string())));
  }
  const bool replaced = path_ == path;
  path_ = path;
  modified_ = false;
  if (audit_ != nullptr)
    audit_->Record(AuditChange(replaced ? AuditAction::Modified : AuditAction::Created, AuditObject::File,
                               path.string(), "sequence file, " + std::to_string(rows_.size()) + " rows", std::nullopt,
                               AuditFileDigest(path.string())));
  Changed();
  return true;
}

bool SequenceWindow::Save() { return path_.empty() ? SaveAs() : SaveTo(path_); }

bool SequenceWindow::SaveAs() {
  FileDialogRequest request = OneTypeRequest(kSequenceFileType, kSequenceExtension,
                                             path_.empty() ? ws_.startDirectory : path_.parent_path(), true);
  const std::optional<FileChoice> choice = ports_.files.GetSaveFileName(request);
  return choice && SaveTo(choice->path);
}

bool SequenceWindow::CanClose() {
  if (runner_.active()) {
    if (Box("A sequence is running. Abort it?", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    runner_.Abort();
  }
  if (!modified_) return true;
  const int answer = Box("The sequence has changes that are not saved. Save them?", MB_YESNOCANCEL | MB_ICONQUESTION);
  // A save that is cancelled or fails answers false, which keeps the table open with its edits.
  if (answer == IDYES) return Save();
  if (answer != IDNO) return false;
  DropEdits();
  return true;
}

void SequenceWindow::DropEdits() {
  // What the file holds; a file that cannot be read any more leaves an empty, untitled table.
  SequenceLoad load;
  if (!path_.empty()) load = LoadSequence(path_);
  if (load) {
    rows_ = std::move(load.sequence);
  } else {
    rows_.clear();
    path_.clear();
  }
  LoadSettingsOf(path_, false);
  Told({TableChange::Reset});
  modified_ = false;
  Changed();
}

void SequenceWindow::Run() {
  if (runner_.active()) {
    if (runner_.state() == SequenceState::Paused) runner_.Resume();
    return;
  }
  if (const std::string bad = CheckSequence(rows_); !bad.empty()) {
    Box(bad, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!settingsProblem_.empty()) {
    Box(settingsProblem_ + ". Set the calibration settings (Calibration settings...) before the sequence runs.",
        MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The runs go beside the sequence's file: it is saved first.
  if ((modified_ || path_.empty()) && !Save()) return;
  const std::filesystem::path folder = FolderOf(path_);
  const SequenceFolder found = ReadSequenceFolder(rows_, folder);
  std::size_t first = 0;
  switch (found.state) {
    case SequenceFolderState::New:
      break;
    case SequenceFolderState::OtherSequence:
      Box(folder.string() + " holds runs of another sequence. Save this one under another name to measure it.",
          MB_OK | MB_ICONEXCLAMATION);
      return;
    case SequenceFolderState::UnknownRuns:
      Box(folder.string() + " holds runs (" + found.run + ") but no " + kSequenceCopyName +
              " that says whose they are. Save this sequence under another name to measure it.",
          MB_OK | MB_ICONEXCLAMATION);
      return;
    case SequenceFolderState::Finished:
      if (Box("Every row of this sequence is measured in " + folder.string() +
                  ". Measure it again, writing over those runs?",
              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
      break;
    case SequenceFolderState::ResultsMissing: {
      const int answer = Box("Every row of this sequence is measured in " + folder.string() +
                                 ", but its results are missing. Write them from the measured rows? (No measures "
                                 "every row again.)",
                             MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return;
      if (answer == IDYES) first = found.first;
      break;
    }
    case SequenceFolderState::Started:
      if (found.first == 0) break;
      const int answer = Box(folder.string() + " holds rows 1 to " + std::to_string(found.first) +
                                 " of this sequence. Go on from row " + std::to_string(found.first + 1) +
                                 "? (No measures every row again.)",
                             MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return;
      if (answer == IDYES) first = found.first;
      break;
  }
  Start(first);
}

void SequenceWindow::Start(std::size_t first) {
  // The calibration settings beside the sequence's file, or those it started with when it
  // goes on; settings that cannot be read start nothing.
  const SequenceSettingsLoad settings = SettingsToMeasure(SequenceSettingsFile(path_), FolderOf(path_), first > 0);
  if (!settings) {
    Box(settings.error + ". The sequence is not started; mend the file or remove it to take the default settings.",
        MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (storeLink_) storeLink_->SequenceStarting(device_);
  if (!runner_.Start(rows_, FolderOf(path_), first, settings.settings)) return;
  ++resultsVersion_;  // those of the last sequence are gone, or these are made already
  if (runner_.active() && !stateFolder_.empty()) {
    // A note of the running sequence for the next start, should the program not survive,
    // in the state folder beside the journals: the user's alone. A note that cannot be
    // written is told.
    FileResult noted = MakeStateFolder(stateFolder_);
    if (noted) noted = WriteFileAtomically(stateFolder_ / kRunningSequenceNote, path_.string(), FileAccess::OwnerOnly);
    if (!noted)
      Box("The sequence runs, but " + noted.error +
              ": should the program not survive, it is not offered at the next start (its folder keeps every "
              "measured row).",
          MB_OK | MB_ICONEXCLAMATION);
  }
  Changed();
}

bool SequenceWindow::OfferResume() {
  if (stateFolder_.empty()) return false;
  const std::filesystem::path note = stateFolder_ / kRunningSequenceNote;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(note, bytes, 1 << 16)) return false;
  const std::filesystem::path file(std::string(bytes.begin(), bytes.end()));
  // The sequence as it was measured: its copy beside the runs.
  const SequenceLoad load = LoadSequence(FolderOf(file) / kSequenceCopyName);
  const SequenceFolder found = load ? ReadSequenceFolder(load.sequence, FolderOf(file)) : SequenceFolder{};
  std::string question;
  if (found.state == SequenceFolderState::Started) {
    question = "The sequence " + file.filename().string() + " ended at row " + std::to_string(found.first + 1) +
               " of " + std::to_string(load.sequence.size()) + ". Go on from row " + std::to_string(found.first + 1) +
               "?";
  } else if (found.state == SequenceFolderState::ResultsMissing) {
    question = "The sequence " + file.filename().string() +
               " ended after its last row, before its results were written. Write them from the measured rows?";
  }
  std::error_code ec;
  if (question.empty() || Box(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    std::filesystem::remove(note, ec);
    return false;
  }
  rows_ = load.sequence;
  LoadSettingsOf(file, false);
  Told({TableChange::Reset});
  path_ = file;
  modified_ = false;
  Start(found.first);
  return runner_.active() || runner_.results().has_value();
}

std::optional<std::size_t> SequenceWindow::markedRow() const {
  // currentRow has a value even when idle, so the runner's state decides whether there is a row to
  // mark.
  if (!runner_.active()) return std::nullopt;
  return runner_.currentRow();
}

std::string SequenceWindow::caption() const {
  const std::string name = path_.empty() ? "Untitled" : path_.filename().string();
  return std::string(kSequenceCaption) + " - " + name + (modified_ ? " *" : "");
}

std::string SequenceWindow::StatusText() const {
  if (runner_.active()) return runner_.StatusText();
  const std::string rows = std::to_string(rows_.size()) + (rows_.size() == 1 ? " row" : " rows");
  const std::string place = ResultsPlace();
  return place.empty() ? rows : rows + ". Results in " + place;
}

std::optional<ResultsView> SequenceWindow::ResultsShown() const {
  if (!runner_.results()) return std::nullopt;
  return ViewOfResults(*runner_.results());
}

std::string SequenceWindow::ResultsPlace() const {
  if (!runner_.results() || runner_.resultFiles().empty()) return "";
  return ResultFilesText(runner_.folder(), runner_.resultFiles());
}

void SequenceWindow::Print() {
  const std::optional<SequenceResults>& results = runner_.results();
  if (!results || !print_) return;
  const CalendarTime now = LocalNow();
  std::string heading = "Sequence: " + (path_.empty() ? std::string("not saved") : path_.filename().string()) + "\n";
  heading += "Printed: " + CurrentDateText(now) + " " + CurrentTimeText(now) + "\n";
  if (const std::string place = ResultsPlace(); !place.empty()) heading += "Results in " + place + "\n";
  heading += "Signatures:\n";
  for (const std::string& line : RecordSignatureLines(runner_.folder() / kResultsDocumentName))
    heading += "  " + line + "\n";
  print_({kResultsTitle + (path_.empty() ? std::string() : ": " + path_.filename().string()), heading,
          ViewOfResults(*results), results->fit.ok ? &results->calibration : nullptr, &results->fit});
}

void SequenceWindow::RowStarted(std::size_t) { Changed(); }

void SequenceWindow::RowSaved(std::size_t, const std::filesystem::path&) {
  if (dataSaved_) dataSaved_();
  Changed();
}

void SequenceWindow::StatusChanged() { Changed(); }

void SequenceWindow::Finished(SequenceEnd end, const std::string& message) {
  std::error_code ec;
  if (!stateFolder_.empty()) std::filesystem::remove(stateFolder_ / kRunningSequenceNote, ec);
  // Queued before the message, so that results are on their way while the box is shown.
  if (storeLink_) storeLink_->SequenceEnded(runner_, end);
  ++resultsVersion_;
  Changed();
  Box(message, MB_OK | (end == SequenceEnd::Completed ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

SequenceButtons SequenceWindow::Buttons() const {
  // The table and its file can be changed only while no sequence runs; Run goes on with
  // a paused sequence, and Print needs results.
  const bool edit = editable();
  const SequenceState state = runner_.state();
  const bool paused = state == SequenceState::Paused;
  SequenceButtons b;
  b.add = {edit, "&Add"};
  b.remove = {edit, "&Remove"};
  b.moveUp = {edit, "Move &up"};
  b.moveDown = {edit, "Move &down"};
  b.open = {edit, "&Open..."};
  b.save = {edit, "&Save"};
  b.settings = {edit, "Calibration se&ttings..."};
  b.run = {edit || paused, paused ? "Resume se&quence" : "Run se&quence"};
  b.pause = {state == SequenceState::Measuring || state == SequenceState::Moving, "&Pause"};
  b.abort = {!edit, "A&bort"};
  b.print = {runner_.results().has_value(), "Pri&nt results"};
  b.sign = {edit && !path_.empty(), "S&ign..."};
  b.close = {true, "&Close"};
  return b;
}

const std::array<std::string, kSequenceColumns>& SequenceWindow::ColumnTitles() {
  static const std::array<std::string, kSequenceColumns> titles{"Role", "Name", "Concentration", "Injections",
                                                                "Position"};
  return titles;
}

}  // namespace marvane
