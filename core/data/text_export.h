#pragma once
// The tab-separated text export of a measurement: 17 header lines (title, the
// description lines, potential shift, damping, period, column titles with the units)
// and one line per point, times and potentials in the display units of the two axes.
// Every line ends with CR LF; texts of the method are written as their stored bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "config/method_axes.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "data/point_series.h"
#include "units/value_text.h"

namespace marvane {

inline constexpr int kTextExportHeaderLines = 17;
// Free bytes needed beyond one per point before a text export is written.
inline constexpr std::uintmax_t kTextExportFreeSpaceReserve = 1000;

// The whole text file. The exported potential includes the method's potential shift.
std::string ExportText(const PointSeries& series, const MethodRecord& method, const AxisRange& timeAxis,
                       const AxisRange& potentialAxis);

// The free-space rule of the text export: at least one byte per point plus 1000 (the
// number of points, not the size of the text); an unknown amount counts as too little.
bool TextExportFitsFreeSpace(std::optional<std::uintmax_t> freeBytes, std::size_t points);

// Writes ExportText(...) to path through the atomic writer, after the free-space check
// on the volume of path's folder. The second form takes the free space as measured.
WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis);
WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis,
                            std::optional<std::uintmax_t> freeBytes);

}  // namespace marvane
