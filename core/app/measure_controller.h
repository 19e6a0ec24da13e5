#pragma once
// The logic of the main window: it owns all state of the program (settings, working
// method, axis ranges, the point series, run state, graph state) and handles every
// command number, key, button and window message. The Qt window is a thin shell
// around it that forwards events here and shows what it is told to show.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/window_host.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "data/point_series.h"
#include "graph/graph_view.h"
#include "units/value_text.h"
#include "valves/valve_program.h"

namespace marvane {

// A mouse message on the client area, with the state of buttons and keys when it came.
struct MouseEvent {
  enum Kind { LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp, Move } kind = Move;
  int x = 0, y = 0;
  bool leftButton = false, rightButton = false;  // buttons held (for moves)
  bool shift = false, ctrl = false;
};

enum class RunState : std::uint8_t { Idle = 0, Measuring = 1, PausedBeforeStart = 2, Paused = 3 };

inline constexpr const char* kProgramName = "Marvane";
inline constexpr const char* kMeasuringDataType = "Measuring data   (*.wvd)";
inline constexpr const char* kTextDataType = "Text file data      (*.txt)";

class MeasureController {
 public:
  MeasureController(WindowHost& host, std::filesystem::path startDirectory);

  // The constructor's work before the window is shown: the settings (or defaults) and
  // everything derived from the working method. A settings file that cannot be used
  // is reported in the result; the program then ends without touching it.
  LoadResult Construct();
  // The set-up once the window exists: flags, menu check marks and method items, the
  // current method applied and the graph drawn.
  void SetUp();

  // One entry for every command number; unknown numbers do nothing.
  void Command(int id);
  // The close routine (Exit, or the window's close box). True when the window is gone.
  bool Close();

  // Window messages.
  void OnSize(int clientWidth, int clientHeight);
  void OnPaint();
  void OnActivate(bool byClick);
  void OnMouse(const MouseEvent& event);

  // Operations other parts of the program run.
  bool CanDiscard();
  void ClearMeasurement();
  void RepaintGraph();
  void Stop();

  // State, for the window and for tests.
  const Settings& settings() const { return settings_; }
  Settings& settings() { return settings_; }
  MethodRecord& method() { return settings_.method; }
  const AxisRange& timeAxis() const { return timeAxis_; }
  const AxisRange& potentialAxis() const { return potentialAxis_; }
  const DampingFactors& damping() const { return damping_; }
  const CompiledValves& valves() const { return valves_; }
  PointSeries& series() { return series_; }
  const GraphView& graph() const { return graph_; }
  RunState runState() const { return runState_; }
  bool dataModified() const { return dataModified_; }
  bool untitled() const { return untitled_; }
  const std::string& fileName() const { return fileName_; }
  const std::filesystem::path& dataPath() const { return dataPath_; }
  const std::filesystem::path& startDirectory() const { return startDirectory_; }
  int openTypeIndex() const { return openTypeIndex_; }
  int saveTypeIndex() const { return saveTypeIndex_; }
  void MarkModified() {
    dataModified_ = true;
    untitled_ = true;
  }  // what a run does

  // Where the free space before a write comes from; tests put in their own figures.
  using FreeSpaceProbe = std::function<std::optional<std::uintmax_t>(const std::filesystem::path& file)>;
  void SetFreeSpaceProbe(FreeSpaceProbe probe) { freeSpace_ = std::move(probe); }

  // Rebuilds what derives from the working method; a bad text keeps what was in force.
  void RebuildDerivedState();
  // Method menu texts and check mark, the working method from its slot, and a repaint.
  void ApplyCurrentMethod();

 private:
  void New();
  void OpenDataFile();
  void SaveData();
  void SaveAs();
  void ConfigWrite();
  void Exit();
  void ToggleOption(int command);
  void SelectMethod(int command);
  void GraphSetup();
  void HelpIndex();
  void About();

  bool SaveDataFile();
  bool LoadDataFile(const std::filesystem::path& path);
  bool ExportTextFile(const std::filesystem::path& path);
  // Shows the status word while write runs, puts the previous status back, and reports a
  // full disk (notice 4) or a failure (the failure text and the system's reason).
  bool WriteWithStatus(const char* status, const std::function<WriteResult()>& write, const std::string& failure);
  void RememberDirectory(const std::filesystem::path& chosenFile);
  std::filesystem::path DataDirectory() const;
  void SetCaptionForFile();
  void ReportFailure(const std::string& what);

  GraphSource Source() const;

  WindowHost& host_;
  std::filesystem::path startDirectory_;
  Settings settings_;
  AxisRange timeAxis_;
  AxisRange potentialAxis_;
  DampingFactors damping_;
  CompiledValves valves_;
  PointSeries series_;
  GraphView graph_;
  RunState runState_ = RunState::Idle;
  bool dataModified_ = false;
  bool untitled_ = true;
  std::string fileName_;
  std::filesystem::path dataPath_;       // full path of the current data file
  std::filesystem::path lastDirectory_;  // a folder too long for the stored field
  int openTypeIndex_ = 1;
  int saveTypeIndex_ = 1;
  bool destroyed_ = false;
  FreeSpaceProbe freeSpace_;
};

}  // namespace marvane
