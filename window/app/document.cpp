#include "app/document.h"

#include <algorithm>
#include <cctype>

#include "common/file_names.h"
#include "config/method_axes.h"
#include "data/data_file.h"
#include "data/text_export.h"
#include "workspace/commands.h"

namespace marvane {

SaveTarget ResolveSaveTarget(const std::filesystem::path& chosen, int typeIndex) {
  std::string suffix = chosen.extension().string();
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (suffix == ".wvd") return {chosen, kDataFileType, false};
  if (suffix == ".txt") return {chosen, kTextFileType, false};
  const int type = typeIndex == kTextFileType ? kTextFileType : kDataFileType;
  std::filesystem::path path = chosen;
  path += type == kTextFileType ? ".txt" : ".wvd";
  return {path, type, true};
}

DocumentPart::DocumentPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops)
    : ws_(ws), ports_(ports), ops_(ops), freeSpace_(FreeSpaceForFile) {}

void DocumentPart::Register(CommandTable& table) {
  table.Add(CM_NEW, [this](int) { New(); });
  table.Add(CM_OPEN, [this](int) { OpenDataFile(); });
  table.Add(CM_SAVE, [this](int) { SaveData(); });
  table.Add(CM_SAVE_AS, [this](int) { SaveAs(); });
}

void DocumentPart::SetUp() {
  ws_.document.dataModified = false;
  ws_.document.untitled = true;
  openTypeIndex_ = 1;
  saveTypeIndex_ = 1;
}

bool DocumentPart::CanDiscard() {
  if (!ws_.document.dataModified) return true;
  switch (ShowNotice(ports_.boxes, kNoticeDataNotSaved)) {
    case IDYES:
      // Only a save that wrote the data lets it go; a cancelled or failed save keeps it.
      ops_.Command(CM_SAVE);
      return !ws_.document.dataModified;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void DocumentPart::LetGo() {
  if (events_) events_->DataDiscarded();
}

void DocumentPart::ClearMeasurement() {
  ops_.Command(CM_STOP);
  LetGo();
  ws_.method().timeMinText.set("0");
  ParseMethodTimeAxis(ws_.method(), ws_.timeAxis);
  // A series loaded from a file keeps that file's capacity; a new measurement starts
  // with the full capacity again, so that a small stored capacity cannot stop a run.
  ws_.series.Reset({}, PointCapacity, 0);
  for (int id : {ST_JOURNAL, ST_TIME, ST_POTENTIAL, ST_COUNT}) ports_.status.SetControlText(id, "");
  ws_.document.dataModified = false;
  ws_.document.untitled = true;
  ports_.status.SetCaption(kProgramName);
}

void DocumentPart::New() {
  if (!CanDiscard()) return;
  ClearMeasurement();
  ops_.RepaintGraph();
}

std::filesystem::path DocumentPart::DataDirectory() const {
  if (!lastDirectory_.empty()) return lastDirectory_;
  const std::string stored = ws_.settings.display.dataDirectory.str();
  return stored.empty() ? ws_.startDirectory : std::filesystem::path(stored);
}

void DocumentPart::RememberDirectory(const std::filesystem::path& chosenFile) {
  const std::filesystem::path folder = chosenFile.parent_path();
  lastDirectory_ = folder;
  // The stored field holds 67 Latin-1 characters; a folder that does not fit, by length
  // or by its characters, is remembered for this session only, never cut into a folder
  // that does not exist.
  auto field = ws_.settings.display.dataDirectory;
  if (field.set(folder.string()) && field.str() == folder.string()) {
    ws_.settings.display.dataDirectory = field;
    lastDirectory_.clear();
  }
}

void DocumentPart::SetCaptionForFile() {
  ports_.status.SetCaption(std::string(kProgramName) + " - [" + ws_.document.fileName + "]");
}

void DocumentPart::OpenDataFile() {
  if (!CanDiscard()) return;
  ClearMeasurement();
  ops_.RepaintGraph();
  FileDialogRequest request;
  request.types = {{kMeasuringDataType, "*.wvd"}};
  request.defaultExtension = "wvd";
  request.directory = DataDirectory();
  request.typeIndex = openTypeIndex_;
  request.mustExist = true;
  const std::optional<FileChoice> choice = ports_.files.GetOpenFileName(request);
  openTypeIndex_ = request.typeIndex;
  if (!choice) return;
  RememberDirectory(choice->path);
  if (choice->typeIndex == 1) LoadDataFile(choice->path);
}

bool DocumentPart::LoadDataFile(const std::filesystem::path& path) {
  ports_.status.SetControlText(ST_STATUS, "  Loading");
  ports_.status.SetWaitCursor(true);
  ReadResult read = ReadDataFile(path);
  ports_.status.SetWaitCursor(false);
  if (!read) {
    // Nothing is loaded: the window stays in the cleared state, and the operator learns why.
    ports_.status.SetControlText(ST_STATUS, "");
    ReportFailure(read.error);
    return false;
  }
  ops_.Command(CM_STOP);
  ws_.series = read.data.ToSeries();
  ws_.settings.method = read.data.method;
  ws_.document.fileName = path.filename().string();
  ws_.document.dataPath = path;
  SetCaptionForFile();
  Rebuild(ws_);
  ports_.status.SetControlText(ST_STATUS, "");
  ws_.document.dataModified = false;
  ws_.document.untitled = false;
  ws_.settings.StoreWorkingMethod();
  ops_.RepaintGraph();
  return true;
}

void DocumentPart::SaveData() {
  // Save writes the data file: for data without a name, Save as opens on that type,
  // whatever type the last Save as chose.
  if (ws_.document.untitled)
    SaveAs(kDataFileType);
  else
    SaveDataFile();
}

bool DocumentPart::WriteWithStatus(const char* status, const std::function<WriteResult()>& write,
                                   const std::string& failure) {
  const std::string previousStatus = ports_.status.ControlText(ST_STATUS);
  ports_.status.SetControlText(ST_STATUS, status);
  ports_.status.SetWaitCursor(true);
  const WriteResult written = write();
  ports_.status.SetWaitCursor(false);
  ports_.status.SetControlText(ST_STATUS, previousStatus);
  if (written.outcome == WriteOutcome::FullDisk) {
    ShowNotice(ports_.boxes, kNoticeDiskFull);
    return false;
  }
  if (!written) {
    ReportFailure(failure + "\n" + written.error);
    return false;
  }
  return true;
}

bool DocumentPart::SaveDataFile() {
  const std::filesystem::path& path = ws_.document.dataPath;
  const std::optional<std::uintmax_t> freeBytes = freeSpace_(path);
  if (DataFileLacksFreeSpace(freeBytes)) {
    ShowNotice(ports_.boxes, kNoticeDiskFull);
    return false;
  }
  SetCaptionForFile();
  const bool saved = WriteWithStatus(
      "   Saving", [&] { return WriteDataFile(path, ws_.series, ws_.method(), freeBytes); },
      "The data could not be saved to " + path.string() + "; the measurement is kept and is still unsaved.");
  if (!saved) return false;
  ws_.document.untitled = false;
  ws_.document.dataModified = false;
  if (events_) events_->DataSaved();
  ops_.RepaintGraph();
  return true;
}

void DocumentPart::SaveAs(std::optional<int> typeIndex) {
  FileDialogRequest request;
  request.types = {{kMeasuringDataType, "*.wvd"}, {kTextDataType, "*.txt"}};
  request.defaultExtension = "wvd";
  request.directory = DataDirectory();
  request.typeIndex = typeIndex.value_or(saveTypeIndex_);
  request.confirmOverwrite = true;
  const std::optional<FileChoice> choice = ports_.files.GetSaveFileName(request);
  saveTypeIndex_ = request.typeIndex;
  if (!choice) return;
  RememberDirectory(choice->path);
  if (choice->typeIndex != kDataFileType && choice->typeIndex != kTextFileType) return;
  const SaveTarget target = ResolveSaveTarget(choice->path, choice->typeIndex);
  saveTypeIndex_ = target.typeIndex;
  if (const std::optional<std::string> tooLong = FileNameTooLong(target.path)) {
    ReportFailure(*tooLong + " Nothing was written.");
    return;
  }
  // The dialog asked about replacing the name as chosen; a name with the suffix added
  // may be another file, so that one is asked about here.
  std::error_code ec;
  if (target.suffixAdded && std::filesystem::exists(target.path, ec) &&
      ports_.boxes.MessageBox(target.path.string() + " already exists.\nDo you want to replace it?", kProgramName,
                              MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (target.typeIndex == kDataFileType) {
    SaveAsDataFile(target.path);
  } else {
    ExportTextFile(target.path);
  }
}

bool DocumentPart::SaveAsDataFile(const std::filesystem::path& path) {
  // A failed save leaves the data under its previous name, still unsaved, and the
  // caption as it was.
  const DocumentState previous = ws_.document;
  const std::string previousCaption = ports_.status.Caption();
  ws_.document.fileName = path.filename().string();
  ws_.document.dataPath = path;
  if (SaveDataFile()) return true;
  ws_.document.fileName = previous.fileName;
  ws_.document.dataPath = previous.dataPath;
  ports_.status.SetCaption(previousCaption);
  return false;
}

bool DocumentPart::ExportTextFile(const std::filesystem::path& path) {
  // A text export never replaces a data file (it may be the run's only copy).
  if (ReadDataFile(path)) {
    ReportFailure(path.string() +
                  " is a data file of this program. A text export is not written over a data file; choose "
                  "another name. Nothing was written.");
    return false;
  }
  const std::optional<std::uintmax_t> freeBytes = freeSpace_(path);
  if (TextExportLacksFreeSpace(freeBytes, ws_.series.size())) {
    ShowNotice(ports_.boxes, kNoticeDiskFull);
    return false;
  }
  const bool written = WriteWithStatus(
      "  Writting",
      [&] { return WriteTextExport(path, ws_.series, ws_.method(), ws_.timeAxis, ws_.potentialAxis, freeBytes); },
      "The text file " + path.string() + " could not be written.");
  if (written && events_) events_->DataExported(path);
  if (written) ops_.RepaintGraph();
  return written;
}

void DocumentPart::ReportFailure(const std::string& what) {
  ports_.boxes.MessageBox(what, kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace marvane
