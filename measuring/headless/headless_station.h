#pragma once
// A measuring station without a window: the window's run control, valves, run journal and
// sequence runner, behind stand-ins for the window's ports, on a device thread that makes
// every call of the driver and times timer 0 (the same grid of deadlines as the window's,
// DeviceThread::StartTicks). What the device thread hands back (ticks, readings, answers)
// runs on the thread that calls Run, which stands for the window's thread. marvane-tool
// sequence measures with it.
//
// Message boxes go to the MessageBoxService the owner gives (the tool's terminal); the
// status texts are kept, the graph is drawn on an image nobody sees, and file dialogs and
// the program's dialogs answer Cancel.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "device/clock.h"
#include "device/device_thread.h"
#include "device/queued_loops.h"
#include "draw/raster_canvas.h"
#include "measure/run_control.h"
#include "run_journal/journal_link.h"
#include "run_journal/journal_part.h"
#include "sequences/sequence_runner.h"
#include "valves/valves_part.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class HeadlessStation final : StatusPort, MenuPort, SurfacePort, TimerPort, FileDialogPort, DialogService, ShellPort {
 public:
  // Measures in ws (its settings and working method in force) with device, journaling
  // each run in stateFolder; boxes answers the message boxes. clock must outlive it.
  HeadlessStation(Workspace& ws, std::unique_ptr<DeviceLibrary> device, Clock& clock,
                  const std::filesystem::path& stateFolder, MessageBoxService& boxes);
  ~HeadlessStation() override;
  HeadlessStation(const HeadlessStation&) = delete;
  HeadlessStation& operator=(const HeadlessStation&) = delete;

  SequenceRunner& runner() { return runner_; }
  // The device thread in front of the driver (a call that waits does so at most
  // DeviceThread::kAnswerWait).
  DeviceLibrary& device() { return device_; }
  JournalPart& journal() { return journal_; }
  RunControl& run() { return run_; }
  // A status text as the window would show it.
  std::string StatusText(int id) const { return ControlText(id); }

  // Serves the ticks, the readings and the answers as they come, and moves the sequence
  // on, until the runner is idle; each round asks stop first, and a stop that answers
  // true aborts the sequence (its row's points kept in the interrupted file).
  void Run(const std::function<bool()>& stop);
  // Ends the device thread; nothing is called on the driver afterwards.
  void Shutdown();

 private:
  class Operations final : public WindowOperations {
   public:
    void Command(int id) override { table.Run(id); }
    void RepaintGraph() override {}
    // Every row's data is saved by the runner before the next run begins.
    bool CanDiscard() override { return true; }
    CommandTable table;
  };

  // StatusPort.
  void SetControlText(int id, const std::string& text) override { texts_[id] = text; }
  std::string ControlText(int id) const override;
  void SetCheckBox(int, bool) override {}
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }
  void SetWaitCursor(bool) override {}
  // MenuPort.
  void CheckMenuItem(int, bool) override {}
  void InsertMenuItem(int, int, const std::string&) override {}
  void SetMenuItemText(int, const std::string&) override {}
  void RemoveMenuItem(int) override {}
  // SurfacePort.
  Canvas& Surface() override { return canvas_; }
  void ShowSurface() override {}
  // TimerPort: the device thread's deadlines; a tick of an earlier start is dropped.
  void StartTimer(double originMs, int intervalMs) override;
  void KillTimer() override;
  // FileDialogPort, DialogService, ShellPort: nobody to answer.
  std::optional<FileChoice> GetOpenFileName(FileDialogRequest&) override { return std::nullopt; }
  std::optional<FileChoice> GetSaveFileName(FileDialogRequest&) override { return std::nullopt; }
  bool RunDialog(Dialog, DialogFields&) override { return false; }
  void ShowHelpIndex() override {}
  void DestroyWindow() override {}

  Workspace& ws_;
  RasterCanvas canvas_;
  std::map<int, std::string> texts_;
  std::string caption_;
  DeviceThread device_;
  QueuedLoops loops_;
  std::uint64_t tickStart_ = 0;  // counts StartTimer and KillTimer, on the owner's thread
  Operations ops_;
  WindowPorts ports_;
  ValvesPart valves_;
  RunControl run_;
  SequenceRunner runner_;
  JournalPart journal_;
  JournalLink journalLink_;
  bool shutDown_ = false;
};

}  // namespace marvane
