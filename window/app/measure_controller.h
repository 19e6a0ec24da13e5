#pragma once
// The logic of the main window: it owns the Workspace (all state of the program) and the
// parts that act on it, routes every command number through one command table to the
// part that serves it, and forwards the window's messages. The Qt window is a thin shell
// that implements the ports, forwards events here and shows what it is told to show.

#include <filesystem>

#include "app/audit_link.h"
#include "app/document.h"
#include "app/graph_part.h"
#include "app/print_part.h"
#include "app/shell.h"
#include "app/store_part.h"
#include "calibration_window/calibration_part.h"
#include "measure/hardware_part.h"
#include "measure/parameters_part.h"
#include "measure/range_part.h"
#include "measure/run_control.h"
#include "report/report_part.h"
#include "results_window/results_part.h"
#include "run_journal/journal_link.h"
#include "sequence_window/sequence_part.h"
#include "valves/methods.h"
#include "valves/valves_part.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

class MeasureController : public WindowOperations {
 public:
  // The device is called only on the device thread behind it (or directly in tests); the
  // reading loops hand their results back on the window's thread.
  // journalFolder: where the run journals are kept (the user's state folder in the program).
  // store: the results store's thread, which opens the store when the results window
  // first asks it.
  MeasureController(const WindowPorts& ports, std::filesystem::path startDirectory, DeviceLibrary& device,
                    ReadingLoops& loops, const Clock& clock, std::filesystem::path journalFolder, StoreService& store);

  // The constructor's work before the window is shown: the settings (or defaults) and
  // everything derived from the working method. A settings file that cannot be used
  // is reported in the result; the program then ends without touching it.
  LoadResult Construct();
  // After a Construct that failed on a damaged settings file: offers to start with the
  // default settings, keeping the damaged file under a new name beside it (named in the
  // question). True when the program goes on with the defaults; false for No, for a
  // file that is not damaged but unreadable, and when it cannot be moved aside (said).
  bool OfferDefaultSettings(const LoadResult& failed);
  // The set-up once the window exists, in its order; values of the settings file that
  // were out of range are told first.
  void SetUp();
  // At start-up, after SetUp: tells what the measuring system cannot use in its settings.
  void CheckDeviceSettings() { hardware_.CheckDeviceSettings(); }

  // One entry for every command the operator gives (menu items, keys, buttons, valve
  // boxes); numbers no part serves do nothing. While a sequence runs, a command that would
  // change its method or its run is refused with words (SequencePart::Refusal). The parts'
  // own commands (the run control's Pause after the last cycle, the sequence's Run and
  // Stop) go to the command table directly.
  void Command(int id) override;
  void RepaintGraph() override;
  bool CanDiscard() override;
  // The close routine (Exit, or the window's close box). True when the window is gone.
  bool Close();

  // Window messages.
  // The client size in the pixels the graph is drawn in, layoutScale of them to each
  // pixel the window's controls are laid out in (see GraphView::SetClientSize).
  void OnSize(int clientWidth, int clientHeight, double layoutScale = 1);
  void OnPaint();
  void OnActivate(bool byClick);
  void OnMouse(const MouseEvent& event);
  void OnTimer(const TimerTick& tick);
  // About once a second: shows a reload that takes long (HardwarePart::CheckReload),
  // tells a driver that does not answer (RunControl::CheckDevice), given longer during a
  // reload, and what the results store's deliveries ended with (StorePart::CheckReports).
  void CheckDevice();
  // About once a second: what a finished printout left in the status field goes after a
  // while (PrintPart::CheckStatus).
  void CheckStatus();
  // After the set-up: the measurements a run left without the operator's word, offered
  // back, then a sequence that was cut short.
  void OfferRecovery();
  // Where every part records what it changes and the measurement's course (runs, files
  // saved, exported and recovered); none by default. trail must outlive the controller.
  void SetAuditTrail(AuditTrail* trail);
  // Where finished sequences and saved calibrations go (StorePart); none by default.
  // courier and storeClock must outlive the controller.
  void SetStore(StoreCourier* courier, std::string driverFile, const StoreClock& storeClock) {
    store_.SetCourier(courier, std::move(driverFile), storeClock);
  }

  const Workspace& workspace() const { return ws_; }
  DocumentPart& document() { return document_; }
  ResultsPart& results() { return results_; }

 private:
  // What the parts ask of the whole: their commands straight to the table.
  class PartOperations final : public WindowOperations {
   public:
    explicit PartOperations(MeasureController& c) : c_(c) {}
    void Command(int id) override;
    void RepaintGraph() override { c_.RepaintGraph(); }
    bool CanDiscard() override { return c_.CanDiscard(); }

   private:
    MeasureController& c_;
  };
  // The operator's command refused while a sequence runs: told, true.
  bool RefusedDuringSequence(int command);

  WindowPorts ports_;
  Workspace ws_;
  std::vector<std::string> replacedSettings_;  // told at the set-up
  CommandTable table_;
  PartOperations partOps_{*this};
  JournalPart journal_;
  JournalLink journalLink_;
  AuditLink auditLink_;
  DocumentPart document_;
  GraphPart graph_;
  MethodsPart methods_;
  ValvesPart valves_;
  RunControl run_;
  ParametersPart parameters_;
  RangePart range_;
  ReportPart report_;
  PrintPart print_;
  HardwarePart hardware_;
  CalibrationPart calibration_;
  SequencePart sequence_;
  ResultsPart results_;
  StorePart store_;
  ShellPart shell_;
};

}  // namespace marvane
