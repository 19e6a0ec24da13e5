#pragma once
// The logic of the window "SEQUENCE_WINDOW" (Work menu "Se&quence..."): the sequence as a
// table the operator edits (Add, Remove, Move up, Move down, a cell at a time), Open and
// Save of its CSV, and Run sequence / Pause / Abort over the SequenceRunner. During a run
// the table cannot be edited, the current row is marked and the status says the row and
// the time left; afterwards the results table is shown and can be printed.
//
// A sequence is measured into the folder beside its file that is named as the file
// without ".csv" ("river.csv": "river/"). While one runs, the state folder holds a note of
// it, so that a sequence the program did not survive is offered at the next start from
// its first row without a complete data file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "sequence_window/table_change.h"
#include "sequences/sequence_runner.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "store_link/store_link.h"
#include "workspace/dialog_fields.h"

namespace marvane {

inline constexpr const char* kRunningSequenceNote = "sequence-running";

// A button of the window: whether it can be pressed, and its text ("&" before the
// access key).
struct SequenceButton {
  bool enabled = false;
  std::string text;
  friend bool operator==(const SequenceButton&, const SequenceButton&) = default;
};

// The window's buttons: the table's edits and its file above the table, the run's and
// the results' below it.
struct SequenceButtons {
  SequenceButton add, remove, moveUp, moveDown, open, save, settings;
  SequenceButton run, pause, abort, print, sign, close;
  friend bool operator==(const SequenceButtons&, const SequenceButtons&) = default;
};

// What Print hands on: the job's title; the printout's heading (the sequence's file, when
// it was printed, where its results are), lines ended by LF; the results as the window
// shows them (the lines of the fit and its tests, and the table); and what the
// calibration's plot is drawn from (none without a fit). The pointers are valid during
// the call.
struct SequencePrintRequest {
  std::string title;
  std::string heading;
  ResultsView results;
  const Calibration* calibration = nullptr;
  const CalibrationResult* result = nullptr;
};

class SequenceWindow final : public SequenceListener {
 public:
  SequenceWindow(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DeviceLibrary& device, const Clock& clock,
                 std::filesystem::path stateFolder);

  // The table.
  const Sequence& rows() const { return rows_; }
  std::string CellText(std::size_t row, int column) const;
  // Takes an edit of one cell; a text that cannot be taken is told and changes nothing.
  bool SetCell(std::size_t row, int column, const std::string& text);
  // What the rows' edits (cells, Add, Remove, moves, Open, edits let go) changed since the
  // last call: what the table's view must be told, and no more.
  TableChange TakeTableChange() { return std::exchange(tableChange_, TableChange{}); }
  // A new row after row (at the end for npos), a copy of it with the next position, or a
  // sample at position 1 in an empty table. Returns its index.
  std::size_t Add(std::size_t after);
  void Remove(std::size_t row);
  bool MoveUp(std::size_t row);
  bool MoveDown(std::size_t row);

  // Files. Each answers false when nothing was done (cancelled, refused, failed: told).
  bool Open();
  bool Save();
  bool SaveAs();
  // "Calibration settings...": the sequence's calibration settings in the dialog
  // "CALIBRATION_SETTINGS"; what OK changes is an edit of the sequence, saved beside its
  // file (NAME.cal) with it. True when something changed.
  bool EditSettings();
  const Calibration& settings() const { return settings_; }
  // "Sign...": the results of the sequence's folder (results.animl) signed in "SIGN";
  // false, with words, when there are none yet or nothing was signed.
  bool Sign();

  // For closing: true when the table may be dropped (nothing unsaved, the operator's No,
  // or a save that wrote it) and no sequence runs (or the operator aborted it). No drops
  // the edits: the table goes back to what its file holds (empty when untitled).
  bool CanClose();

  // The run.
  void Run();
  void Pause() { runner_.Pause(); }
  void Resume() { runner_.Resume(); }
  void Abort() { runner_.Abort(); }
  void Poll() { runner_.Poll(); }
  // At start-up: a sequence the program did not survive is offered, from its first row
  // without a complete data file, or, when every row is measured and its results are
  // missing, to write them; true when the operator chose to go on with it (it then runs,
  // or its results are written).
  bool OfferResume();

  bool editable() const { return !runner_.active(); }
  const SequenceRunner& runner() const { return runner_; }
  // The row being measured, when a sequence runs.
  std::optional<std::size_t> markedRow() const;
  std::string caption() const;
  // The runner's while a sequence runs ("Row 3 of 7, 2:40 left"); else the rows, and
  // after a sequence where its results are ("7 rows. Results in /lab/river: results.csv,
  // results.animl, calibration.cal").
  std::string StatusText() const;
  // The results of the last sequence as the window shows them: the lines above and the
  // table; nothing before a sequence ends.
  std::optional<ResultsView> ResultsShown() const;
  // Where they are, "/lab/river: results.csv, results.animl, calibration.cal"
  // (ResultFilesText); empty before a sequence ends or when none of them was written.
  std::string ResultsPlace() const;
  // Counts the changes of the results (a sequence ended, or one started and cleared them),
  // so that the window builds what it shows of them again only when they changed.
  std::uint64_t resultsVersion() const { return resultsVersion_; }
  // Hands the results to the printer set, as a printout in measured columns; nothing
  // before a sequence ends.
  void Print();

  // Hooks: the window redraws on change; the journal hears of each saved run; Print.
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  void SetDataSaved(std::function<void()> saved) { dataSaved_ = std::move(saved); }
  void SetPrinter(std::function<void(const SequencePrintRequest&)> print) { print_ = std::move(print); }
  // Where the table's edits, its saves and the sequences run are recorded.
  void SetAuditTrail(AuditTrail* trail) {
    audit_ = trail;
    sign_.audit = trail;
    runner_.SetAuditTrail(trail);
  }
  // Where the results of finished sequences go; none by default. link must outlive the
  // window.
  void SetStoreLink(StoreLink* link) { storeLink_ = link; }

  const std::filesystem::path& path() const { return path_; }
  bool modified() const { return modified_; }
  // The folder a sequence file is measured into.
  static std::filesystem::path FolderOf(const std::filesystem::path& file);

  // SequenceListener.
  void RowStarted(std::size_t row) override;
  void RowSaved(std::size_t row, const std::filesystem::path& file) override;
  void StatusChanged() override;
  void Finished(SequenceEnd end, const std::string& message) override;

 private:
  void Told(const TableChange& change) { tableChange_ = Then(tableChange_, change); }
  bool SaveTo(const std::filesystem::path& path);
  void DropEdits();
  // The settings beside path (the defaults where there are none); one that cannot be used
  // is told and kept as settingsProblem_, which Run refuses until the settings are set.
  void LoadSettingsOf(const std::filesystem::path& path, bool tell);
  void Start(std::size_t first);
  void Changed();
  void Audit(AuditAction action, std::string item, std::optional<std::string> oldValue,
             std::optional<std::string> newValue);
  int Box(const std::string& text, std::uint16_t style);

  Workspace& ws_;
  WindowPorts& ports_;
  DeviceLibrary& device_;
  SequenceRunner runner_;
  std::filesystem::path stateFolder_;
  Sequence rows_;
  std::filesystem::path path_;  // empty: untitled
  bool modified_ = false;
  Calibration settings_ = DefaultSequenceSettings();
  std::string settingsProblem_;  // why the settings file beside the sequence cannot be used
  SignSession sign_;
  std::function<void()> changed_, dataSaved_;
  std::function<void(const SequencePrintRequest&)> print_;
  AuditTrail* audit_ = nullptr;
  StoreLink* storeLink_ = nullptr;
  std::uint64_t resultsVersion_ = 0;
  TableChange tableChange_;  // since the view last took it

 public:
  // What the window shows of its buttons, as the run stands now.
  SequenceButtons Buttons() const;
  // The titles of the table's columns, in SequenceColumn order.
  static const std::array<std::string, kSequenceColumns>& ColumnTitles();
};

// The fields of "SEQUENCE_WINDOW": the window's logic.
struct SequenceWindowFields : DialogFields {
  explicit SequenceWindowFields(SequenceWindow& w) : window(w) {}
  SequenceWindow& window;
};

}  // namespace marvane
