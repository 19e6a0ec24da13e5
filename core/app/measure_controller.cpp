#include "app/measure_controller.h"

#include "app/commands.h"
#include "data/data_file.h"
#include "data/text_export.h"

namespace marvane {

MeasureController::MeasureController(WindowHost& host, std::filesystem::path startDirectory)
    : host_(host), startDirectory_(std::move(startDirectory)), freeSpace_(FreeSpaceForFile) {}

LoadResult MeasureController::Construct() {
  LoadResult loaded = LoadSettings(startDirectory_, settings_);
  if (loaded.outcome == LoadOutcome::Failed) return loaded;
  // Until a text parses, the axes hold the ranges of the default texts.
  ParseTimeRange("0", "100 s", timeAxis_);
  ParsePotentialRange("-1", "1 V", potentialAxis_);
  RebuildDerivedState();
  return loaded;
}

void MeasureController::RebuildDerivedState() {
  const MethodRecord& m = settings_.method;
  ParseTimeRange(m.timeMinText.str(), m.timeMaxText.str(), timeAxis_);
  ParsePotentialRange(m.potentialMinText.str(), m.potentialMaxText.str(), potentialAxis_);
  damping_ = SetDampingFactors(m);
  CompileValveProgram(m.valveProgram, valves_);  // a program that does not compile keeps the schedule
}

void MeasureController::SetUp() {
  runState_ = RunState::Idle;
  dataModified_ = false;
  untitled_ = true;
  openTypeIndex_ = 1;
  saveTypeIndex_ = 1;
  graph_.SetCurvePen(settings_.display.graphStyle.lineColor);
  host_.CheckMenuItem(CM_STOP_IF_MAX_TIME, settings_.display.stopIfMaxTime == 1);
  host_.CheckMenuItem(CM_USING_VALVES, settings_.display.usingValves == 1);
  for (int k = 1; k <= settings_.image.table.methodCount; ++k) host_.InsertMenuItem(520 - k, 519 - k, " ");
  ApplyCurrentMethod();
  graph_.ClearMarkers();
  graph_.ClearZoom();
}

void MeasureController::ApplyCurrentMethod() {
  const MethodTable& table = settings_.image.table;
  for (int k = 0; k <= table.methodCount; ++k) {
    host_.SetMenuItemText(519 - k, "&" + std::to_string(table.methodCount - k) + " - " + table.methodNames[k].str());
    host_.CheckMenuItem(519 - k, false);
  }
  host_.CheckMenuItem(519 - table.currentMethod, true);
  settings_.method = settings_.image.table.records[table.currentMethod];
  RebuildDerivedState();
  RepaintGraph();
}

void MeasureController::Command(int id) {
  if (destroyed_) return;
  switch (id) {
    case CM_NEW:
      New();
      break;
    case CM_OPEN:
      OpenDataFile();
      break;
    case CM_SAVE:
      SaveData();
      break;
    case CM_SAVE_AS:
      SaveAs();
      break;
    case CM_CONFIG_WRITE:
      ConfigWrite();
      break;
    case CM_EXIT:
      Exit();
      break;
    case CM_STOP:
      Stop();
      break;
    case CM_STOP_IF_MAX_TIME:
    case CM_USING_VALVES:
      ToggleOption(id);
      break;
    case CM_GRAPH_SETUP:
      GraphSetup();
      break;
    case CM_HELP_INDEX:
      HelpIndex();
      break;
    case CM_ABOUT:
      About();
      break;
    default:
      if (id >= CM_METHOD_FIRST && id <= CM_METHOD_LAST) SelectMethod(id);
      // Commands of the measurement, valve, report and printing parts are routed here
      // as well; until those parts exist they do nothing.
      break;
  }
}

bool MeasureController::CanDiscard() {
  if (!dataModified_) return true;
  switch (ShowNotice(host_, 3)) {
    case IDYES:
      // Only a save that wrote the data lets it go; a cancelled or failed save keeps it.
      Command(CM_SAVE);
      return !dataModified_;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void MeasureController::ClearMeasurement() {
  Stop();
  settings_.method.timeMinText.set("0");
  ParseTimeRange(settings_.method.timeMinText.str(), settings_.method.timeMaxText.str(), timeAxis_);
  // A series loaded from a file keeps that file's capacity; a new measurement starts
  // with the full capacity again, so that a small stored capacity cannot stop a run.
  series_.Reset({}, PointCapacity, 0);
  for (int id : {ST_902, ST_TIME, ST_POTENTIAL, ST_COUNT}) host_.SetControlText(id, "");
  dataModified_ = false;
  untitled_ = true;
  host_.SetCaption(kProgramName);
}

void MeasureController::New() {
  if (!CanDiscard()) return;
  ClearMeasurement();
  RepaintGraph();
}

void MeasureController::Stop() {
  runState_ = RunState::Idle;
  host_.KillTimer();
  for (int id : {ST_STATUS, ST_902, ST_TIME, ST_POTENTIAL, ST_COUNT, ST_CHARGE}) host_.SetControlText(id, "");
}

bool MeasureController::Close() {
  if (destroyed_) return true;
  if (!CanDiscard()) return false;
  Stop();
  series_.Clear();
  host_.KillTimer();
  destroyed_ = true;
  host_.DestroyWindow();
  return true;
}

void MeasureController::Exit() { Close(); }

void MeasureController::ConfigWrite() {
  const FileResult written = WriteSettings(startDirectory_, settings_);
  if (!written) {
    // The program keeps running with all its data; the old file stays whole.
    host_.MessageBox("The settings could not be written to " + (startDirectory_ / kSettingsFileName).string() + ".\n" +
                         written.error,
                     kProgramName, MB_OK | MB_ICONEXCLAMATION);
  }
  RepaintGraph();
}

void MeasureController::ToggleOption(int command) {
  std::uint8_t& option =
      command == CM_STOP_IF_MAX_TIME ? settings_.display.stopIfMaxTime : settings_.display.usingValves;
  option = option == 0 ? 1 : 0;
  host_.CheckMenuItem(command, option == 1);
  RepaintGraph();
}

void MeasureController::SelectMethod(int command) {
  const int slot = 519 - command;
  if (slot > settings_.image.table.methodCount) return;  // no such item in the menu
  settings_.image.table.currentMethod = static_cast<std::uint8_t>(slot);
  ApplyCurrentMethod();
}

void MeasureController::HelpIndex() {
  host_.ShowHelpIndex();
  RepaintGraph();
}

void MeasureController::About() {
  host_.ShowAbout();
  RepaintGraph();
}

// ---- Data files ----------------------------------------------------------------

std::filesystem::path MeasureController::DataDirectory() const {
  if (!lastDirectory_.empty()) return lastDirectory_;
  const std::string stored = settings_.display.dataDirectory.str();
  return stored.empty() ? startDirectory_ : std::filesystem::path(stored);
}

void MeasureController::RememberDirectory(const std::filesystem::path& chosenFile) {
  const std::filesystem::path folder = chosenFile.parent_path();
  lastDirectory_ = folder;
  // The stored field holds 67 characters; a longer folder is remembered for this session
  // only, never cut into a folder that does not exist.
  if (folder.string().size() <= decltype(settings_.display.dataDirectory)::kMaxLength) {
    settings_.display.dataDirectory.set(folder.string());
    lastDirectory_.clear();
  }
}

void MeasureController::SetCaptionForFile() { host_.SetCaption(std::string(kProgramName) + " - [" + fileName_ + "]"); }

void MeasureController::OpenDataFile() {
  if (!CanDiscard()) return;
  ClearMeasurement();
  RepaintGraph();
  FileDialogRequest request;
  request.types = {{kMeasuringDataType, "*.wvd"}};
  request.defaultExtension = "wvd";
  request.directory = DataDirectory();
  request.typeIndex = openTypeIndex_;
  request.mustExist = true;
  const std::optional<FileChoice> choice = host_.GetOpenFileName(request);
  openTypeIndex_ = request.typeIndex;
  if (!choice) return;
  RememberDirectory(choice->path);
  if (choice->typeIndex == 1) LoadDataFile(choice->path);
}

bool MeasureController::LoadDataFile(const std::filesystem::path& path) {
  host_.SetControlText(ST_STATUS, "  Loading");
  host_.SetWaitCursor(true);
  ReadResult read = ReadDataFile(path);
  host_.SetWaitCursor(false);
  if (!read) {
    // Nothing is loaded: the window stays in the cleared state, and the operator learns why.
    host_.SetControlText(ST_STATUS, "");
    ReportFailure(read.damaged
                      ? "The file is not a data file of this program or is damaged; it was not loaded.\n" + read.error
                      : "The file could not be opened; nothing was loaded.\n" + read.error);
    return false;
  }
  Stop();
  series_ = read.data.ToSeries();
  settings_.method = read.data.method;
  fileName_ = path.filename().string();
  dataPath_ = path;
  SetCaptionForFile();
  RebuildDerivedState();
  host_.SetControlText(ST_STATUS, "");
  dataModified_ = false;
  untitled_ = false;
  settings_.StoreWorkingMethod();
  RepaintGraph();
  return true;
}

void MeasureController::SaveData() {
  if (untitled_)
    Command(CM_SAVE_AS);
  else
    SaveDataFile();
}

bool MeasureController::WriteWithStatus(const char* status, const std::function<WriteResult()>& write,
                                        const std::string& failure) {
  const std::string previousStatus = host_.ControlText(ST_STATUS);
  host_.SetControlText(ST_STATUS, status);
  host_.SetWaitCursor(true);
  const WriteResult written = write();
  host_.SetWaitCursor(false);
  host_.SetControlText(ST_STATUS, previousStatus);
  if (written.outcome == WriteOutcome::FullDisk) {
    ShowNotice(host_, 4);
    return false;
  }
  if (!written) {
    ReportFailure(failure + "\n" + written.error);
    return false;
  }
  return true;
}

bool MeasureController::SaveDataFile() {
  const std::optional<std::uintmax_t> freeBytes = freeSpace_(dataPath_);
  if (!DataFileFitsFreeSpace(freeBytes)) {
    ShowNotice(host_, 4);
    return false;
  }
  SetCaptionForFile();
  const bool saved = WriteWithStatus(
      "   Saving", [&] { return WriteDataFile(dataPath_, series_, settings_.method, freeBytes); },
      "The data could not be saved to " + dataPath_.string() + "; the measurement is kept and is still unsaved.");
  if (!saved) return false;
  untitled_ = false;
  dataModified_ = false;
  RepaintGraph();
  return true;
}

void MeasureController::SaveAs() {
  FileDialogRequest request;
  request.types = {{kMeasuringDataType, "*.wvd"}, {kTextDataType, "*.txt"}};
  request.defaultExtension = "wvd";
  request.directory = DataDirectory();
  request.typeIndex = saveTypeIndex_;
  request.confirmOverwrite = true;
  const std::optional<FileChoice> choice = host_.GetSaveFileName(request);
  saveTypeIndex_ = request.typeIndex;
  if (!choice) return;
  RememberDirectory(choice->path);
  if (choice->typeIndex == 1) {
    // A failed save leaves the data under its previous name, still unsaved.
    const std::string previousName = fileName_;
    const std::filesystem::path previousPath = dataPath_;
    fileName_ = choice->path.filename().string();
    dataPath_ = choice->path;
    if (!SaveDataFile()) {
      fileName_ = previousName;
      dataPath_ = previousPath;
      if (untitled_)
        host_.SetCaption(kProgramName);
      else
        SetCaptionForFile();
    }
  } else if (choice->typeIndex == 2) {
    ExportTextFile(choice->path);
  }
}

bool MeasureController::ExportTextFile(const std::filesystem::path& path) {
  const std::optional<std::uintmax_t> freeBytes = freeSpace_(path);
  if (!TextExportFitsFreeSpace(freeBytes, series_.size())) {
    ShowNotice(host_, 4);
    return false;
  }
  const bool written = WriteWithStatus(
      "  Writting",
      [&] { return WriteTextExport(path, series_, settings_.method, timeAxis_, potentialAxis_, freeBytes); },
      "The text file " + path.string() + " could not be written.");
  if (written) RepaintGraph();
  return written;
}

// ---- Graph -----------------------------------------------------------------------

GraphSource MeasureController::Source() const {
  return GraphSource{settings_.display.graphStyle, timeAxis_, potentialAxis_, settings_.method, series_};
}

void MeasureController::OnSize(int clientWidth, int clientHeight) { graph_.SetClientSize(clientWidth, clientHeight); }

void MeasureController::OnPaint() {
  graph_.PaintGraph(host_.Surface(), Source(), host_);
  host_.ShowSurface();
}

void MeasureController::RepaintGraph() { OnPaint(); }

void MeasureController::OnActivate(bool byClick) {
  if (byClick) RepaintGraph();
}

void MeasureController::OnMouse(const MouseEvent& e) {
  if (destroyed_) return;
  const Point p{e.x, e.y};
  const bool idle = runState_ == RunState::Idle;
  Canvas& canvas = host_.Surface();
  GraphRequest request;
  switch (e.kind) {
    case MouseEvent::LeftDown:
      graph_.LeftButtonDown(canvas, Source(), host_, p, e.shift, e.ctrl, idle);
      break;
    case MouseEvent::Move:
      graph_.MouseMove(canvas, p, e.leftButton, e.rightButton, e.shift, idle);
      break;
    case MouseEvent::LeftUp:
      request = graph_.LeftButtonUp(p, e.shift, potentialAxis_, settings_.method);
      break;
    case MouseEvent::RightDown:
      graph_.RightButtonDown(canvas, p, idle);
      break;
    case MouseEvent::RightUp:
      request = graph_.RightButtonUp(canvas, idle, settings_.method, timeAxis_, potentialAxis_);
      break;
    case MouseEvent::LeftDoubleClick:
      request = graph_.LeftDoubleClick(p);
      break;
  }
  // The axis dialogs join with the parameter dialogs; until then a double click beside an
  // axis only stores the working method, as the dialog's command would after Cancel.
  if (request.openDialog != AxisDialog::None) settings_.StoreWorkingMethod();
  if (request.restoreZoom) graph_.RestoreZoom(settings_.method, timeAxis_, potentialAxis_);
  if (request.storeMethod) settings_.StoreWorkingMethod();
  if (request.repaint)
    RepaintGraph();
  else
    host_.ShowSurface();
}

void MeasureController::GraphSetup() {
  GraphStyle style = settings_.display.graphStyle;
  if (host_.RunGraphSetupDialog(style)) settings_.display.graphStyle = style;
  // The live curve of a run goes on in the new pen: the graph holds the pen by value and
  // every point is drawn with the pen it holds at that moment.
  graph_.SetCurvePen(settings_.display.graphStyle.lineColor);
  RepaintGraph();
}

void MeasureController::ReportFailure(const std::string& what) {
  host_.MessageBox(what, kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace marvane
