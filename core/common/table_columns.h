#pragma once
// How many columns a table of texts has: one a heading, or, for a table without headings
// (a list of labels and their values), as many as its longest row's cells. The screen's
// result tables and the printout's tables count alike.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace marvane {

inline std::size_t TableColumns(const std::vector<std::string>& headings,
                                const std::vector<std::vector<std::string>>& rows) {
  if (!headings.empty()) return headings.size();
  std::size_t columns = 0;
  for (const std::vector<std::string>& row : rows) columns = std::max(columns, row.size());
  return columns;
}

}  // namespace marvane
