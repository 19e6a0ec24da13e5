#pragma once
// The narrow ports through which the parts of the main window's logic reach the window.
// The Qt window implements every one; each part's tests fake only the ports it uses.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/canvas.h"
#include "graph/graph_view.h"
#include "workspace/dialogs.h"
#include "workspace/notices.h"

namespace marvane {

// Status texts (901 .. 907, workspace/status_texts.h), the valve boxes (801 .. 804), the
// caption and the cursor.
class StatusPort {
 public:
  virtual ~StatusPort() = default;
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual std::string ControlText(int id) const = 0;
  virtual void SetCheckBox(int id, bool checked) = 0;
  // Exactly the text given; nothing is added to it.
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  virtual void SetWaitCursor(bool on) = 0;
};

// Items of the main menu, by command.
class MenuPort {
 public:
  virtual ~MenuPort() = default;
  virtual void CheckMenuItem(int command, bool checked) = 0;
  virtual void InsertMenuItem(int beforeCommand, int command, const std::string& text) = 0;
  virtual void SetMenuItemText(int command, const std::string& text) = 0;
  virtual void RemoveMenuItem(int command) = 0;
};

// The client-area image every graph drawing goes onto, and showing it on the screen.
class SurfacePort {
 public:
  virtual ~SurfacePort() = default;
  virtual Canvas& Surface() = 0;
  virtual void ShowSurface() = 0;
};

// One tick of timer 0: its number k on the timer's grid and the monotonic time, in
// milliseconds, at which it was taken (its deadline or, when it came late, later).
struct TimerTick {
  std::int64_t index = 0;
  double measuredMs = 0;
};

// Timer 0 of the window: a grid of absolute deadlines. After StartTimer tick k (1, 2, ...)
// falls due at originMs + k * intervalMs on the monotonic clock, whenever the ticks
// before it came; a tick that is overdue when the next one falls due is passed over.
// After StartTimer or KillTimer no tick of an earlier start comes.
class TimerPort {
 public:
  virtual ~TimerPort() = default;
  virtual void StartTimer(double originMs, int intervalMs) = 0;
  virtual void KillTimer() = 0;
};

// The types the file dialogs offer for the program's files.
inline constexpr const char* kMeasuringDataType = "Measuring data   (*.wvd)";
inline constexpr const char* kCalibrationFileType = "Calibration   (*.cal)";
inline constexpr const char* kSequenceFileType = "Sequence   (*.csv)";

struct FileType {
  std::string description;  // "Measuring data   (*.wvd)"
  std::string pattern;      // "*.wvd"
};

struct FileDialogRequest {
  std::vector<FileType> types;
  std::string defaultExtension;
  std::filesystem::path directory;  // where the dialog opens
  int typeIndex = 1;                // 1-based, the type selected first
  bool mustExist = false;           // open dialog
  bool confirmOverwrite = false;    // save dialog
};

// An open dialog (the file must exist) or a save dialog (asking before an overwrite) for
// one file type.
inline FileDialogRequest OneTypeRequest(const std::string& type, const std::string& extension,
                                        const std::filesystem::path& folder, bool save) {
  FileDialogRequest request;
  request.types = {{type, "*." + extension}};
  request.defaultExtension = extension;
  request.directory = folder;
  request.mustExist = !save;
  request.confirmOverwrite = save;
  return request;
}

struct FileChoice {
  std::filesystem::path path;  // full path of the chosen file
  int typeIndex = 1;           // 1-based type chosen
};

// The open and save dialogs; nullopt when cancelled. The type index is kept in either case.
class FileDialogPort {
 public:
  virtual ~FileDialogPort() = default;
  virtual std::optional<FileChoice> GetOpenFileName(FileDialogRequest& request) = 0;
  virtual std::optional<FileChoice> GetSaveFileName(FileDialogRequest& request) = 0;
};

// Runs the program's modal dialogs (the table in workspace/dialogs.h). The dialog works on
// the fields given and writes them back on OK; true for OK.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // The typed form the logic calls: the key names the record the dialog works on.
  template <class Fields>
  bool Run(DialogKey<Fields> key, Fields& fields) {
    return RunDialog(key.dialog, fields);
  }
  virtual bool RunDialog(Dialog dialog, DialogFields& fields) = 0;
};

// What the window does for the program as a whole.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // The help document, at its index.
  virtual void ShowHelpIndex() = 0;
  // Ends the window, and with it the program.
  virtual void DestroyWindow() = 0;
};

struct WindowPorts {
  StatusPort& status;
  MenuPort& menu;
  SurfacePort& surface;
  TimerPort& timer;
  FileDialogPort& files;
  MessageBoxService& boxes;
  DialogService& dialogs;
  ShellPort& shell;
};

// What a part may ask of the window's logic as a whole: another command's handler, run
// through the command table as if that command had arrived, a repaint of the graph, and
// the unsaved-data question.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;
  virtual void Command(int id) = 0;
  virtual void RepaintGraph() = 0;
  // True when the series may be dropped (nothing unsaved, the operator's No, or a save
  // that wrote it).
  virtual bool CanDiscard() = 0;
};

}  // namespace marvane
