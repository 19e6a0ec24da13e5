#include "sequence_window/table_change.h"

#include <algorithm>

namespace marvane {

TableChange Then(const TableChange& pending, const TableChange& next) {
  if (pending.kind == TableChange::None) return next;
  if (next.kind == TableChange::None) return pending;
  if (pending.kind == TableChange::Cells && next.kind == TableChange::Cells)
    return {TableChange::Cells, std::min(pending.first, next.first), std::max(pending.last, next.last)};
  return {TableChange::Reset, 0, 0};
}

}  // namespace marvane
