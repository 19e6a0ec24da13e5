#pragma once
// What a view of the sequence table must be told so that it shows the rows as they now
// are: nothing, one row inserted or removed, the rows from first to last whose cells
// changed, or the whole table anew. The window's logic keeps what its edits changed since
// the view last took it, so that the view is told only that (a model's dataChanged for an
// edit, nothing for a poll) and neither costs more with more rows.

#include <cstddef>

namespace marvane {

struct TableChange {
  enum Kind {
    None,    // every row as the view shows it
    Insert,  // row first is new
    Remove,  // row first of those shown is gone
    Cells,   // rows first to last (both included) changed
    Reset,   // anything else (another file): the whole table
  };
  Kind kind = None;
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const TableChange&, const TableChange&) = default;
};

// What the view must be told of pending, then next, in one: the two themselves when one
// of them is None, the rows of both when both are Cells, else Reset.
TableChange Then(const TableChange& pending, const TableChange& next);

}  // namespace marvane
