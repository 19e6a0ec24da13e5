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

// The bytes of the whole text file: the method's texts as stored (Latin-1, not UTF-8
// like the core's other strings). The exported potential includes the potential shift.
std::string ExportText(const PointSeries& series, const MethodRecord& method, const AxisRange& timeAxis,
                       const AxisRange& potentialAxis);

// The free-space rule of the text export: one free byte per point plus 1000 (the number
// of points, not the size of the text). As for the data file, only a known amount below
// that is a full disk; when it cannot be told the write goes on and reports its own error.
bool TextExportLacksFreeSpace(std::optional<std::uintmax_t> freeBytes, std::size_t points);
// Known to be enough: false also for free space that cannot be told. The window's check
// before an export still uses this; it should move to TextExportLacksFreeSpace.
bool TextExportFitsFreeSpace(std::optional<std::uintmax_t> freeBytes, std::size_t points);

// Writes ExportText(...) to path through the atomic writer, unless
// TextExportLacksFreeSpace for the volume of path's folder (FullDisk). The second form
// takes the free space as measured.
WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis);
WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis,
                            std::optional<std::uintmax_t> freeBytes);

}  // namespace marvane
