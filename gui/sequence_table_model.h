#pragma once
// The sequence window's table as a model over the window's logic (SequenceWindow): the
// cells are the logic's texts, an edit goes to SequenceWindow::SetCell (which refuses a
// value the cell cannot hold, the cell keeping its old one), and the row being measured is
// marked. Refresh tells the views only what the logic's edits changed since they were told
// last (SequenceWindow::TakeTableChange: one row's dataChanged for an edit, nothing for a
// poll), so that neither costs more with more rows.

#include <QAbstractTableModel>
#include <cstddef>
#include <optional>

#include "sequence_window/sequence_window_logic.h"

namespace marvane {

class SequenceTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit SequenceTableModel(SequenceWindow& logic, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Tells the views what changed in the logic's rows and marked row since the last call.
  void Refresh();
  // The row marked as being measured, as the views were told.
  std::optional<std::size_t> marked() const { return marked_; }

 private:
  void MarkChanged(std::size_t row);

  SequenceWindow& logic_;
  Sequence shown_;  // the rows as the views were told
  std::optional<std::size_t> marked_;
};

}  // namespace marvane
