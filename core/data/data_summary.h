#pragma once
// A readable account of what a data file holds, for a person at a terminal.

#include <string>

#include "data/data_file.h"

namespace marvane {

// Several lines, each ended by "\n": the number of points, the span of their times and
// potentials, the method's axis texts, shift, damping, period, description lines and
// valve program. Bytes of stored texts outside printable ASCII are shown as \xNN.
std::string DescribeDataFile(const LoadedData& data);

}  // namespace marvane
