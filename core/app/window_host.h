#pragma once
// What the measurement window's logic needs from the window that shows it. The Qt
// window implements it; tests implement it with scripted answers.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/notices.h"
#include "config/settings.h"
#include "draw/canvas.h"
#include "graph/graph_view.h"

namespace marvane {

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

struct FileChoice {
  std::filesystem::path path;  // full path of the chosen file
  int typeIndex = 1;           // 1-based type chosen
};

class WindowHost : public MessageBoxService, public ReadoutSink {
 public:
  // Toolbar and status controls, by id.
  void SetControlText(int id, const std::string& text) override = 0;
  virtual std::string ControlText(int id) const = 0;
  virtual void SetCheckBox(int id, bool checked) = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // Items of the main menu, by command.
  virtual void CheckMenuItem(int command, bool checked) = 0;
  virtual void InsertMenuItem(int beforeCommand, int command, const std::string& text) = 0;
  virtual void SetMenuItemText(int command, const std::string& text) = 0;
  virtual void RemoveMenuItem(int command) = 0;

  // The client-area image every graph drawing goes onto, and showing it on the screen.
  virtual Canvas& Surface() = 0;
  virtual void ShowSurface() = 0;

  // Timer 0 of the window.
  virtual void StartTimer(int milliseconds) = 0;
  virtual void KillTimer() = 0;

  // File dialogs; nullopt when cancelled. The type index is kept in either case.
  virtual std::optional<FileChoice> GetOpenFileName(FileDialogRequest& request) = 0;
  virtual std::optional<FileChoice> GetSaveFileName(FileDialogRequest& request) = 0;

  // Modal dialogs; each returns true for OK.
  virtual bool RunGraphSetupDialog(GraphStyle& style) = 0;
  virtual void ShowAbout() = 0;
  virtual void ShowHelpIndex() = 0;

  virtual void SetWaitCursor(bool on) = 0;
  // Ends the window, and with it the program.
  virtual void DestroyWindow() = 0;
};

}  // namespace marvane
