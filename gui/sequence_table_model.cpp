#include "sequence_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "qt_text.h"

namespace marvane {

SequenceTableModel::SequenceTableModel(SequenceWindow& logic, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), shown_(logic.rows()), marked_(logic.markedRow()) {
  logic_.TakeTableChange();  // shown as they are
}

int SequenceTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int SequenceTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSequenceColumns; }

QVariant SequenceTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= shown_.size()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const bool marked = marked_ && *marked_ == row;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QtText(RowFieldText(shown_[row], index.column()));
    case Qt::BackgroundRole:
      return marked ? QVariant(QBrush(QColor(255, 236, 160))) : QVariant();
    case Qt::FontRole:
      if (!marked) return {};
      {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
    default:
      return {};
  }
}

QVariant SequenceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kSequenceColumns)
    return QtText(SequenceWindow::ColumnTitles()[static_cast<std::size_t>(section)]);
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SequenceTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (logic_.editable()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool SequenceTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  // The logic tells its window of the change, which refreshes this model.
  const bool taken = logic_.SetCell(static_cast<std::size_t>(index.row()), index.column(), CoreText(value.toString()));
  Refresh();
  return taken;
}

void SequenceTableModel::MarkChanged(std::size_t row) {
  if (row < shown_.size())
    emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), kSequenceColumns - 1),
                     {Qt::BackgroundRole, Qt::FontRole});
}

void SequenceTableModel::Refresh() {
  const Sequence& now = logic_.rows();
  TableChange change = logic_.TakeTableChange();
  // A change that does not fit the rows shown is told as the whole table.
  const bool fits =
      (change.kind == TableChange::Insert && now.size() == shown_.size() + 1 && change.first < now.size()) ||
      (change.kind == TableChange::Remove && shown_.size() == now.size() + 1 && change.first < shown_.size()) ||
      (change.kind == TableChange::Cells && now.size() == shown_.size() && change.first <= change.last &&
       change.last < now.size());
  if (change.kind != TableChange::None && !fits) change.kind = TableChange::Reset;
  const auto at = static_cast<std::ptrdiff_t>(change.first);
  switch (change.kind) {
    case TableChange::None:
      break;
    case TableChange::Insert:
      beginInsertRows({}, static_cast<int>(change.first), static_cast<int>(change.first));
      shown_.insert(shown_.begin() + at, now[change.first]);
      endInsertRows();
      break;
    case TableChange::Remove:
      beginRemoveRows({}, static_cast<int>(change.first), static_cast<int>(change.first));
      shown_.erase(shown_.begin() + at);
      endRemoveRows();
      break;
    case TableChange::Cells:
      std::copy(now.begin() + at, now.begin() + static_cast<std::ptrdiff_t>(change.last) + 1, shown_.begin() + at);
      emit dataChanged(index(static_cast<int>(change.first), 0),
                       index(static_cast<int>(change.last), kSequenceColumns - 1), {Qt::DisplayRole, Qt::EditRole});
      break;
    case TableChange::Reset:
      beginResetModel();
      shown_ = now;
      endResetModel();
      break;
  }
  const std::optional<std::size_t> marked = logic_.markedRow();
  if (marked != marked_) {
    const std::optional<std::size_t> was = marked_;
    marked_ = marked;
    if (was) MarkChanged(*was);
    if (marked) MarkChanged(*marked);
  }
}

}  // namespace marvane
