#include "calibration_window/calibration_window_logic.h"

#include <charconv>
#include <cmath>

#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_report.h"
#include "calibration_settings/calibration_settings_dialog.h"
#include "calibration_window/calibration_plot.h"
#include "common/atomic_file.h"
#include "records/record_versions.h"
#include "sequence/calibration_animl.h"
#include "units/value_text.h"
#include "workspace/audit_hook.h"

namespace marvane {

namespace {

std::string HeightsText(const std::vector<double>& heights) {
  std::string text;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (i > 0) text += ", ";
    text += FixedText(heights[i], 0, 2);
  }
  return text;
}

// One peak gives "1 peak: 150.2 mV", three give "3 peaks: ..." with commas between. An empty run
// leaves early, so no bare unit follows an empty list.
std::string FoundText(const RunPeaks& run) {
  if (run.heights.empty()) return "No peaks";
  std::string text = run.heights.size() == 1 ? "1 peak: " : std::to_string(run.heights.size()) + " peaks: ";
  for (std::size_t i = 0; i < run.heights.size(); ++i) {
    if (i > 0) text += ", ";
    text += FixedText(run.heights[i], 0, 1);
  }
  return text + " mV";
}

std::string FileName(const std::filesystem::path& file) { return file.filename().string(); }

// "standard 1e-05 mol/L", "sample River-7": how an entry joins the calibration.
std::string EntryValue(const CalibrationEntry& e, const std::string& unit) {
  std::string text = RoleName(e.role);
  if (HasConcentration(e.role)) text += " " + ShortestNumberText(e.concentration) + (unit.empty() ? "" : " " + unit);
  if (HasName(e.role)) text += " " + e.sampleName;
  return text;
}

}  // namespace

// The order must be that of CalibrationColumn, by which Rows fills the cells and EditCell picks
// the field.
std::array<std::string, kCalibrationColumns> CalibrationColumnTitles(const std::string& unit) {
  return {"File",        "Role",  unit.empty() ? "Concentration" : "Concentration [" + unit + "]",
          "Sample name", "Peaks", "Heights [mV]"};
}

bool ParseConcentration(std::string_view text, double& value) {
  // A concentration has no sign of its own but the leading + a number may have.
  if (TrimmedField(text).starts_with('-')) return false;
  const std::optional<double> typed = TypedNumber(text);
  if (!typed || !(*typed > 0)) return false;
  value = *typed;
  return true;
}

CalibrationWindow::CalibrationWindow(const Workspace& ws, WindowPorts& ports)
    : ws_(ws), ports_(ports), calibration_(NewCalibration()) {
  savedSettings_ = CalibrationSettingsOf(calibration_);
  Refit();
}

void CalibrationWindow::Refresh() {
  entryErrors_ = TakePeakHeights(calibration_);
  Refit();
  ListRecord();
}

bool CalibrationWindow::EditSettings() {
  Calibration settings = CalibrationSettingsOf(calibration_);
  if (!EditCalibrationSettings(ports_.dialogs, settings)) return false;
  ApplyCalibrationSettings(settings, calibration_);
  modified_ = true;
  // The analysis, the ion's way and its slope decide the heights.
  Refresh();
  return true;
}

void CalibrationWindow::Refit() {
  entryErrors_.resize(calibration_.entries.size());
  // The blanks are measured where the standards' peaks stand, which any change may move.
  const std::vector<std::string> blanks = TakeBlankHeights(calibration_);
  for (std::size_t i = 0; i < blanks.size(); ++i)
    if (calibration_.entries[i].role == CalibrationRole::Blank) entryErrors_[i] = blanks[i];
  for (const std::string& error : entryErrors_) {
    if (error.empty()) continue;
    result_ = CalibrationResult{};
    result_.model = calibration_.model;
    result_.error = error;
    return;
  }
  result_ = FitCalibration(calibration_);
}

void CalibrationWindow::Refuse(const std::string& message) {
  ports_.boxes.MessageBox(message, kCalibrationCaption, MB_OK | MB_ICONEXCLAMATION);
}

std::vector<CalibrationRow> CalibrationWindow::Rows() const {
  std::vector<CalibrationRow> rows;
  for (std::size_t i = 0; i < calibration_.entries.size(); ++i) {
    const CalibrationEntry& e = calibration_.entries[i];
    const bool known = HasConcentration(e.role);
    const bool named = HasName(e.role);
    CalibrationRow row;
    // The file by its name, its full path on hover.
    row[kColumnFile] = {FileName(e.filePath), false, e.filePath};
    row[kColumnRole] = {RoleName(e.role), true, {}};
    // An entry just turned into a standard may still have no concentration; its cell is then blank
    // but editable.
    row[kColumnConcentration] = {known && e.concentration > 0 ? ShortestNumberText(e.concentration) : "", known, {}};
    row[kColumnName] = {named ? e.sampleName : "", named, {}};
    row[kColumnPeaks] = {PeakListText(e.peakNumbers), true, {}};
    // One arm is a member and the other a temporary, so the expression yields a new string, which
    // the reference keeps alive to the end of the loop body.
    const std::string& error = i < entryErrors_.size() ? entryErrors_[i] : std::string();
    row[kColumnHeights] = {error.empty() ? HeightsText(e.heights) : error, false, {}};
    rows.push_back(std::move(row));
  }
  return rows;
}

bool CalibrationWindow::EditCell(std::size_t row, int column, std::string_view text) {
  if (row >= calibration_.entries.size()) return false;
  CalibrationEntry& entry = calibration_.entries[row];
  const std::string label = EntryLabel(row, entry);
  const CalibrationEntry before = entry;
  const std::string beforeError = entryErrors_[row];
  const std::string oldText = Rows()[row][static_cast<std::size_t>(column)].text;
  switch (column) {
    case kColumnRole: {
      const std::optional<CalibrationRole> wanted = RoleOf(TrimmedField(text));
      if (!wanted) {
        Refuse(label + ": the role must be standard, sample, check or blank.");
        return false;
      }
      if (*wanted == entry.role) return true;
      const bool wasBlank = entry.role == CalibrationRole::Blank;
      entry.role = *wanted;
      // A blank's values are measured where the standards' peaks stand, the others' are
      // the run's peaks: leaving the blanks, the entry takes its peaks again (Refit
      // measures the blanks).
      if (wasBlank) {
        std::string error;
        if (!SelectHeights(TakeRunPeaks(entry.filePath, calibration_), row, entry, error)) {
          entry.heights.clear();
          entryErrors_[row] = error;
        }
      }
      break;
    }
    case kColumnConcentration: {
      if (!HasConcentration(entry.role)) return false;
      double value = 0;
      if (!ParseConcentration(text, value)) {
        Refuse(label + ": a " + RoleName(entry.role) + " needs a concentration above 0, as 1e-5 or 0.001.");
        return false;
      }
      if (value == entry.concentration) return true;
      entry.concentration = value;
      break;
    }
    case kColumnName: {
      if (!HasName(entry.role)) return false;
      if (text == entry.sampleName) return true;
      entry.sampleName = std::string(text);
      break;
    }
    case kColumnPeaks: {
      std::vector<int> peaks;
      std::string error;
      if (!ParsePeakList(text, peaks, error)) {
        Refuse(label + ": " + error);
        return false;
      }
      CalibrationEntry changed = calibration_.entries[row];
      changed.peakNumbers = peaks;
      if (!SelectHeights(TakeRunPeaks(changed.filePath, calibration_), row, changed, error)) {
        Refuse(error);
        return false;
      }
      calibration_.entries[row] = std::move(changed);
      entryErrors_[row].clear();
      break;
    }
    default:
      return false;
  }
  if (!Audited(AuditAction::Modified, label + " " + CalibrationColumnTitles({})[static_cast<std::size_t>(column)],
               oldText, Rows()[row][static_cast<std::size_t>(column)].text)) {
    calibration_.entries[row] = before;
    entryErrors_[row] = beforeError;
    return false;
  }
  modified_ = true;
  Refit();
  return true;
}

void CalibrationWindow::SetUnit(std::string_view unit) {
  if (unit == calibration_.concentrationUnit) return;
  if (!Audited(AuditAction::Modified, "unit", calibration_.concentrationUnit, std::string(unit))) return;
  calibration_.concentrationUnit = std::string(unit);
  modified_ = true;
  Refit();
}

void CalibrationWindow::SetModel(CalibrationModel model) {
  if (model == calibration_.model) return;
  const auto name = [](CalibrationModel m) {
    return std::string(m == CalibrationModel::Extended ? "extended" : "line");
  };
  if (!Audited(AuditAction::Modified, "model", name(calibration_.model), name(model))) return;
  calibration_.model = model;
  modified_ = true;
  Refit();
}

bool CalibrationWindow::RemoveEntry(std::size_t row) {
  if (row >= calibration_.entries.size()) return false;
  const CalibrationEntry& entry = calibration_.entries[row];
  if (!Audited(AuditAction::Deleted, EntryLabel(row, entry), EntryValue(entry, calibration_.concentrationUnit),
               std::nullopt))
    return false;
  calibration_.entries.erase(calibration_.entries.begin() + static_cast<std::ptrdiff_t>(row));
  entryErrors_.erase(entryErrors_.begin() + static_cast<std::ptrdiff_t>(row));
  modified_ = true;
  Refit();
  return true;
}

// The folder last chosen in a dialog comes first, then the calibration file's, then the first
// entry's, then the stored data directory, and last the start directory.
std::filesystem::path CalibrationWindow::DialogFolder() const {
  if (!folder_.empty()) return folder_;
  if (!path_.empty()) return path_.parent_path();
  // A calibration is mostly kept beside its runs.
  if (!calibration_.entries.empty()) return std::filesystem::path(calibration_.entries.front().filePath).parent_path();
  const std::string stored = ws_.settings.display.dataDirectory.str();
  return stored.empty() ? ws_.startDirectory : std::filesystem::path(stored);
}

bool CalibrationWindow::AddFile() {
  FileDialogRequest request = OneTypeRequest(kMeasuringDataType, "wvd", DialogFolder(), false);
  const std::optional<FileChoice> choice = ports_.files.GetOpenFileName(request);
  if (!choice) return false;
  folder_ = choice->path.parent_path();
  return AddRun(choice->path);
}

std::string CalibrationWindow::MakeEntry(const CalibrationEntryFields& fields, const RunPeaks& run,
                                         const std::filesystem::path& file, CalibrationEntry& entry) const {
  // A blank of plain carrier has no peaks: it is measured where the standards' peaks stand.
  const bool blank = fields.role == CalibrationRole::Blank;
  if (run.heights.empty() && !blank) {
    return FileName(file) + " holds no peaks with the calibration's analysis (" + AnalysisText(calibration_.analysis) +
           ").";
  }
  CalibrationEntry made;
  made.filePath = file.string();
  made.role = fields.role;
  // Each role takes the fields it has; a blank takes neither.
  if (HasConcentration(made.role) && !ParseConcentration(fields.concentration, made.concentration)) {
    return std::string(made.role == CalibrationRole::Check ? "A check" : "A standard") +
           " needs a concentration above 0, as 1e-5 or 0.001.";
  }
  if (HasName(made.role)) made.sampleName = fields.name;
  std::string error;
  if (!ParsePeakList(fields.peaks, made.peakNumbers, error)) return error;
  const RunPeaks measured = blank ? TakeBlankValues(file, calibration_, StandardsTiming(calibration_)) : RunPeaks{};
  if (!SelectHeights(blank ? measured : run, calibration_.entries.size(), made, error)) return error;
  entry = std::move(made);
  return {};
}

bool CalibrationWindow::AddRun(const std::filesystem::path& file) {
  const RunPeaks run = TakeRunPeaks(file, calibration_);
  if (!run.ok) {
    Refuse("The run cannot join the calibration: " + run.error);
    return false;
  }
  CalibrationEntryFields fields;
  fields.file = FileName(file);
  fields.found = FoundText(run);
  fields.unit = calibration_.concentrationUnit;
  fields.check = [&](const CalibrationEntryFields& shown) {
    CalibrationEntry entry;
    return MakeEntry(shown, run, file, entry);
  };
  if (!ports_.dialogs.Run(dialogs::kCalibrationEntry, fields)) return false;
  CalibrationEntry entry;
  if (const std::string error = MakeEntry(fields, run, file, entry); !error.empty()) {
    Refuse(error);
    return false;
  }
  if (!Audited(AuditAction::Created, EntryLabel(calibration_.entries.size(), entry), std::nullopt,
               EntryValue(entry, calibration_.concentrationUnit)))
    return false;
  calibration_.entries.push_back(std::move(entry));
  entryErrors_.emplace_back();
  modified_ = true;
  Refit();
  return true;
}

bool CalibrationWindow::CanDiscard() {
  if (!modified_) return true;
  const int answer = ports_.boxes.MessageBox("The calibration has changes that are not saved. Save them?",
                                             kCalibrationCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  // A cancelled save dialog or a failed write also returns false, so the caller keeps the
  // calibration. So does Cancel, through the line below.
  if (answer == IDYES) return Save();
  return answer == IDNO;
}

bool CalibrationWindow::New() {
  if (!CanDiscard()) return false;
  calibration_ = NewCalibration();
  savedSettings_ = CalibrationSettingsOf(calibration_);
  entryErrors_.clear();
  path_.clear();
  modified_ = false;
  Refresh();
  return true;
}

bool CalibrationWindow::Open() {
  if (!CanDiscard()) return false;
  FileDialogRequest request = OneTypeRequest(kCalibrationFileType, kCalibrationExtension, DialogFolder(), false);
  const std::optional<FileChoice> choice = ports_.files.GetOpenFileName(request);
  if (!choice) return false;
  folder_ = choice->path.parent_path();
  CalibrationLoad load = LoadCalibration(choice->path);
  if (!load) {
    Refuse(load.error + "\nThe calibration in the window stays as it was.");
    return false;
  }
  calibration_ = std::move(load.calibration);
  savedSettings_ = CalibrationSettingsOf(calibration_);
  path_ = choice->path;
  modified_ = false;
  Refresh();
  for (const std::string& error : entryErrors_) {
    if (error.empty()) continue;
    Refuse(error + "\nThe calibration is open without a fit until the entry is mended or removed.");
    break;
  }
  return true;
}

bool CalibrationWindow::Write(const std::filesystem::path& path) {
  const FileResult written = SaveCalibration(path, calibration_);
  if (!written) {
    Refuse(written.error + "\nThe calibration is kept and is still unsaved.");
    return false;
  }
  const bool replaced = path_ == path;
  path_ = path;
  savedSettings_ = CalibrationSettingsOf(calibration_);
  modified_ = false;
  RecordAudit(audit_,
              AuditChange(replaced ? AuditAction::Modified : AuditAction::Created, AuditObject::File, path.string(),
                          "calibration file, " + std::to_string(calibration_.entries.size()) + " entries", std::nullopt,
                          AuditFileDigest(path.string())));
  WriteRecord(path);
  ListRecord();
  if (saved_) saved_(path);
  return true;
}

bool CalibrationWindow::WriteRecord(const std::filesystem::path& path) {
  const CalibrationRecordFile record = CalibrationRecordDocument(path);
  // A sequence's record is its results, which only the sequence writes.
  if (record.ofSequence) return true;
  const std::string unwritten = "The calibration is saved in " + path.string() + ", but its record " +
                                record.document.string() + " is not written: ";
  std::error_code ec;
  const bool existed = std::filesystem::exists(record.document, ec);
  // A signed record is never written over: it stays as its version, beside the new one.
  const KeptResults kept = KeepSignedDocument(record.document);
  if (!kept) {
    Refuse(unwritten + kept.result.error + ".");
    return false;
  }
  if (kept.kept)
    RecordAudit(audit_,
                AuditChange(AuditAction::Created, AuditObject::File, *kept.kept,
                            KeptVersionItem("calibration results", kept), std::nullopt, AuditFileDigest(*kept.kept)));
  const FileResult written = SaveCalibrationAnIML(record.document, path, calibration_, result_);
  if (!written) {
    Refuse(unwritten + written.error + ".");
    return false;
  }
  RecordAudit(audit_, AuditChange(existed && !kept.kept ? AuditAction::Modified : AuditAction::Created,
                                  AuditObject::File, record.document.string(), "results of the calibration",
                                  std::nullopt, AuditFileDigest(record.document.string())));
  return true;
}

void CalibrationWindow::ListRecord() {
  recordSignatures_.clear();
  if (path_.empty()) return;
  recordSignatures_ = RecordSignatureLines(Record().document);
}

std::vector<std::string> CalibrationWindow::RecordHead() const {
  if (path_.empty()) return {"Record: none yet; Save writes the calibration's record beside its file."};
  const CalibrationRecordFile record = Record();
  return {"Record: " + record.document.string() + (record.ofSequence ? " (the sequence's results)" : "")};
}

std::vector<std::string> CalibrationWindow::RecordLines() const {
  std::vector<std::string> lines = RecordHead();
  if (path_.empty()) return lines;
  lines.insert(lines.end(), recordSignatures_.begin(), recordSignatures_.end());
  if (modified_)
    lines.emplace_back(
        "The calibration shown has changes that are not saved: the record and its signatures are of the file as "
        "saved.");
  return lines;
}

bool CalibrationWindow::Sign() {
  if (path_.empty() || modified_) {
    const std::string question =
        path_.empty() ? "The calibration is not saved. Save it, so that its record is written and signed?"
                      : "The calibration has changes that are not saved. Save them, so that the record "
                        "signed is the calibration shown?";
    if (ports_.boxes.MessageBox(question, kCalibrationCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (!Save()) return false;
  }
  const CalibrationRecordFile record = Record();
  std::error_code ec;
  // A calibration saved before it had a record gets it now, from the file as saved.
  if (!record.ofSequence && !std::filesystem::exists(record.document, ec) && !WriteRecord(path_)) return false;
  const std::optional<SignatureCheck> signature =
      SignRecordFile(ports_.dialogs, ports_.boxes, record.document, session_);
  ListRecord();
  return signature.has_value();
}

bool CalibrationWindow::Audited(AuditAction action, const std::string& item, std::optional<std::string> oldValue,
                                std::optional<std::string> newValue) {
  if (audit_ == nullptr) return true;
  // A calibration that has no file yet is being made: nothing of a record changes.
  std::string reason;
  if (!path_.empty()) {
    const std::optional<std::string> given =
        AskChangeReason(audit_, ports_, "Change the calibration " + path_.filename().string() + ": " + item);
    if (!given) return false;
    reason = *given;
  }
  audit_->Record(AuditChange(action, AuditObject::CalibrationField, path_.string(), item, std::move(oldValue),
                             std::move(newValue), std::move(reason)));
  return true;
}

bool CalibrationWindow::Save() { return path_.empty() ? SaveAs() : Write(path_); }

bool CalibrationWindow::SaveAs() {
  FileDialogRequest request = OneTypeRequest(kCalibrationFileType, kCalibrationExtension, DialogFolder(), true);
  const std::optional<FileChoice> choice = ports_.files.GetSaveFileName(request);
  if (!choice) return false;
  folder_ = choice->path.parent_path();
  return Write(choice->path);
}

bool CalibrationWindow::ExportCsv() {
  FileDialogRequest request = OneTypeRequest(kCsvFileType, "csv", DialogFolder(), true);
  const std::optional<FileChoice> choice = ports_.files.GetSaveFileName(request);
  if (!choice) return false;
  folder_ = choice->path.parent_path();
  // An export is not a save: path_ and modified_ stay as they are.
  const FileResult written = WriteFileAtomically(choice->path, CalibrationCsv(calibration_, result_));
  if (!written) {
    Refuse(written.error);
    return false;
  }
  return true;
}

void CalibrationWindow::Print() {
  if (!print_) return;
  const std::string heading = PrintHeading(LocalNow());
  // On paper the fit's lines are a table too, their values in one column.
  std::vector<ResultTable> tables{CalibrationFitTable(calibration_, result_)};
  for (ResultTable& table : ResultTables()) tables.push_back(std::move(table));
  // The record's signatures as they stand at the printing.
  std::vector<std::string> signatures = RecordHead();
  if (!path_.empty()) {
    for (std::string& line : RecordSignatureLines(Record().document)) signatures.push_back(std::move(line));
    if (modified_)
      signatures.emplace_back("The calibration printed has changes that are not saved in its file or its record.");
  }
  print_({Caption(), heading + "\n" + ResultsText(), heading, AnalysisLines(), std::move(tables), &calibration_,
          &result_, std::move(signatures)});
}

std::string CalibrationWindow::PrintHeading(const CalendarTime& printedAt) const {
  std::string text = "Calibration: " + (path_.empty() ? std::string("not saved") : FileName(path_)) + "\n";
  text += "Printed: " + CurrentDateText(printedAt) + " " + CurrentTimeText(printedAt) + "\n";
  text +=
      "Unit: " + (calibration_.concentrationUnit.empty() ? std::string("-") : calibration_.concentrationUnit) + "\n";
  text += calibration_.model == CalibrationModel::Nernst ? "Model: Nernstian line h = a + S*log10(c)\n"
                                                         : "Model: extended form h = S*log10(1 + c/K)\n";
  std::string files;
  // The separator goes before every name but the first, giving "a.wvd, b.wvd".
  for (const CalibrationEntry& e : calibration_.entries) files += (files.empty() ? "" : ", ") + FileName(e.filePath);
  return text + "Data files: " + (files.empty() ? std::string("none") : files) + "\n";
}

std::string CalibrationWindow::Caption() const {
  if (path_.empty()) return kCalibrationCaption;
  return std::string(kCalibrationCaption) + " - [" + FileName(path_) + "]";
}

std::string CalibrationWindow::ResultsText() const {
  std::string text = ResultsHeadText();
  for (const ResultTable& table : ResultTables()) text += "\n" + ResultTableText(table);
  return text;
}

std::string CalibrationWindow::ResultsHeadText() const {
  return AnalysisLines() + "\n" + CalibrationFitText(calibration_, result_);
}

std::vector<ResultTable> CalibrationWindow::ResultTables() const {
  return CalibrationAndQualityTables(calibration_, result_);
}

std::string CalibrationWindow::AnalysisLines() const {
  std::string text = "Peaks taken with " + AnalysisText(calibration_.analysis) + "\n";
  if (!path_.empty() && !(savedSettings_.analysis == calibration_.analysis)) {
    text += "Changed from the file's " + AnalysisText(savedSettings_.analysis) + "; not saved yet.\n";
  }
  int unread = 0;
  for (const std::string& error : entryErrors_) unread += error.empty() ? 0 : 1;
  if (unread > 1) {
    text += "Entries whose peaks could not be taken:\n";
    for (const std::string& error : entryErrors_)
      if (!error.empty()) text += "  " + error + "\n";
  }
  return text;
}

void CalibrationWindow::DrawPlot(Canvas& canvas, const Rect& area, double scale) const {
  DrawCalibrationPlot(canvas, area, calibration_, result_, scale);
}

std::size_t ResultPageOf(const ResultTable& table) {
  if (table.name == "samples") return 0;
  if (table.name == "standards") return 1;
  return 2;
}

}  // namespace marvane
