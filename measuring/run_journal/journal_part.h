#pragma once
// The run journal as a part of the main window: the run control tells it when a run
// starts, each new point, pause, resume and stop; the document part tells it when the
// data was saved or let go. At start-up it offers what a run left without the operator's
// word for recovery.
//
// A journal is retired (removed) when the data of its run is saved after the run has
// stopped (a Save, or a Save as of the data type; not a text export), when the operator
// lets the data go (New, Open of another file, Exit, or a new run, each after the
// operator's word), or when a new run starts (which the unsaved-data question has let
// through). A save in the middle of a run keeps it. A journal whose run ended in any
// other way (the program killed, the system down, Exit with nothing asked) is offered at
// the next start in the same start-up folder.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_files.h"
#include "journal/run_journal.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// The caption of recovered data, which has no file name yet.
inline constexpr const char* kRecoveredCaption = "Marvane - [recovered]";

class JournalPart {
 public:
  // stateFolder: where the journals go (DefaultStateFolder() in the program; tests give
  // a folder of their own). options reach each run's writer.
  JournalPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, std::filesystem::path stateFolder,
              RunJournal::Options options = {});
  // Closes the journal of the current run without retiring it; waits for the writers.
  ~JournalPart();
  JournalPart(const JournalPart&) = delete;
  JournalPart& operator=(const JournalPart&) = delete;

  // What the next runs' journals are named after and record as their start-up folder:
  // the workspace's start-up folder unless set. marvane-tool names each row's run after
  // the row's data file (RowJournalOrigin), where its --resume looks for it.
  void SetRunOrigin(std::filesystem::path origin) { runOrigin_ = std::move(origin); }

  // A new run (after the unsaved-data question): the journal of the data before it is
  // retired, and a new one started with the run's method and start time.
  void RunStarted(const MethodRecord& method, std::chrono::system_clock::time_point start);
  // In the tick, after the point was appended: a copy into memory, the disk never waited on.
  void PointAdded(const DataPoint& point);
  void Paused();
  void Resumed();
  // The run ended (Stop, in any of its callers). Repeated calls are ignored.
  void Stopped();
  // A save of the data file that wrote the data: retires the journal once the run has
  // stopped.
  void DataSaved();
  // The data is dropped after the unsaved-data question let it go (New, Open of another
  // file, Exit): on a No, and also after a Yes whose save wrote it during the run.
  void DataDiscarded();

  // On the window's thread, between two ticks (never inside one: its message box lets
  // further ticks run): takes what the writers report. A journal that cannot be written
  // is told once per run, in a message box and in status text 902, which stays while the
  // writer fails and is cleared once the journal is whole again; the run goes on in memory.
  void Poll();

  // At start-up, after SetUp: offers the journals of this start-up folder, newest first,
  // one after the other, until one is recovered or all are answered; sets aside and
  // reports what cannot be read. True when data was recovered into ws (unsaved,
  // untitled, caption kRecoveredCaption, derived state rebuilt, graph repainted).
  bool OfferRecovery(Workspace& ws, WindowPorts& ports);

  // The path of the journal being written; empty before it exists.
  std::filesystem::path currentPath() const;
  // A retired journal's writer is still at work (until a Poll finds it done).
  bool retiring() const { return !retiring_.empty(); }

 private:
  void Retire();
  void Tell(const JournalFailure& failure);
  bool Offer(FoundJournal& found, Workspace& ws, WindowPorts& ports);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  const std::filesystem::path stateFolder_;
  const RunJournal::Options options_;
  std::filesystem::path runOrigin_;  // empty: the start-up folder

  std::unique_ptr<RunJournal> current_;                // the run being written
  JournalLock recovered_;                              // the journal of recovered data
  std::vector<std::unique_ptr<RunJournal>> retiring_;  // writers removing their journal
  bool stopped_ = true;                                // the current data's run has stopped
  std::string journalStatus_;                          // what status text 902 tells, "" for nothing
};

}  // namespace marvane
