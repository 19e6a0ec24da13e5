#pragma once
// "Sequence": the sample table with Add, Remove, Move up, Move down, Open, Save, Run
// sequence, Pause and Abort, the status (row k of N, the time left), the current row
// marked during a run, and the results (their lines and a table) with Print. The rules are
// the window logic's SequenceWindow (which buttons can be pressed, their texts, the column
// titles); the table is a SequenceTableModel over it, which tells the view only the rows
// that changed; this class moves texts between the logic and the controls, and its timer
// moves the sequence on while it is open (a running sequence keeps the window open).
//
// The window is not modal: it stands beside the main window (PlaceBesideMainWindow), so
// that the live curve stays in view and the graph answers while a sequence runs; it is
// placed so when it is shown, and again when a sequence starts while it covers the main
// window. The row being measured is marked and kept in view.

#include <QDialog>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "sequence_table_model.h"
#include "sequence_window/sequence_window_logic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace marvane {

class SequenceWindowDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SequenceWindowDialog(SequenceWindow& logic, QWidget* parent = nullptr);
  ~SequenceWindowDialog() override;

  QTableView* table() const { return table_; }
  SequenceTableModel* model() const { return model_; }
  QLabel* status() const { return status_; }
  // The results: the lines above the table (the fit, its tests, warnings) and the table.
  QPlainTextEdit* results() const { return results_; }
  QTableWidget* resultsTable() const { return resultsTable_; }
  QPushButton* button(const QString& objectName) const;

  // Shows the logic's state again: caption, table, marked row, buttons, status, results.
  void ShowState();
  void reject() override;
  // Moves the window beside the main window, which is made smaller only where the screen
  // holds both no other way.
  void PlaceBesideMainWindow();

 private:
  // Moved up where its bottom, grown by what it shows, would leave the screen.
  void KeepOnScreen();
  int SelectedRow() const;
  void SelectRow(std::size_t row);

  SequenceWindow& logic_;
  SequenceTableModel* model_;
  QTableView* table_;
  QLabel* status_;
  QPlainTextEdit* results_;
  QTableWidget* resultsTable_;
  // Each button with what of the logic's SequenceButtons it shows.
  std::vector<std::pair<QPushButton*, SequenceButton SequenceButtons::*>> buttons_;
  std::optional<std::uint64_t> shownResults_;  // the logic's resultsVersion the panes show
  std::optional<std::size_t> shownMarked_;     // the row last scrolled into view
  bool running_ = false;                       // a sequence ran when the state was shown last
  QTimer poll_;
};

// Shows the sequence window of main, beside it, made the first time; it stays open
// beside the main window (Close hides it) and keeps the sequence with the logic.
SequenceWindowDialog& ShowSequenceWindow(QWidget* main, SequenceWindow& logic);

}  // namespace marvane
