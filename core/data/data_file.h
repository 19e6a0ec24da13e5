#pragma once
// The measurement data file (*.wvd): the point series written as one object together
// with a copy of the method it was measured with.
//
// All integers little-endian, reals Real48. For n points:
//   0        int16  type id of the series, 50
//   2        int16  item count, n + 1 (the points and the method snapshot)
//   4        int16  capacity of the series when written
//   6        int16  growth step
//   8 + 14k  int16  630, then time and potential (Real48 each) of point k
//   8 + 14n  int16  631, then the 1620-byte MethodRecord image
// The file is 1630 + 14n bytes long; there is no other signature or checksum.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/point_series.h"

namespace marvane {

inline constexpr std::int16_t kSeriesTypeId = 50;
inline constexpr std::int16_t kDataPointTypeId = 630;
inline constexpr std::int16_t kMethodSnapshotTypeId = 631;

inline constexpr std::size_t kDataFileHeaderBytes = 8;
inline constexpr std::size_t kPointItemBytes = 2 + sizeof(DataPoint);                          // 14
inline constexpr std::size_t kSnapshotItemBytes = 2 + sizeof(MethodRecord);                    // 1622
inline constexpr std::size_t kEmptyDataFileBytes = kDataFileHeaderBytes + kSnapshotItemBytes;  // 1630
// The item count is a signed 16-bit word that includes the snapshot.
inline constexpr std::size_t kMaxDataFilePoints = 32766;
inline constexpr std::size_t kMaxDataFileBytes = kEmptyDataFileBytes + kPointItemBytes * kMaxDataFilePoints;
// A data file is written only with at least this much free space, whatever its size.
inline constexpr std::uintmax_t kDataFileFreeSpaceMinimum = 1624;

// Length of the data file of a series of `points` points.
constexpr std::size_t DataFileSize(std::size_t points) { return kEmptyDataFileBytes + kPointItemBytes * points; }

// What a data file holds: the points, the series' capacity and growth step as stored,
// and the method the points were measured with.
struct LoadedData {
  std::vector<DataPoint> points;
  std::int16_t capacity = PointCapacity;
  std::int16_t growthStep = 0;
  MethodRecord method{};

  // The points as a series that keeps the stored capacity and growth step.
  PointSeries ToSeries() const {
    PointSeries series;
    series.Reset(points, capacity, growthStep);
    return series;
  }
};

// The bytes of the data file of series and method. The capacity word is the series'
// capacity, raised to the item count when the series holds more points than that would
// allow, so that every written file can be read again. Returns an empty vector (never a
// valid file) for more than kMaxDataFilePoints points, which the count word cannot hold.
std::vector<std::uint8_t> EncodeDataFile(const PointSeries& series, const MethodRecord& method);
std::vector<std::uint8_t> EncodeDataFile(const LoadedData& data);

// Reads one object, the series, from the start of a data file's bytes; bytes after it
// are left unread (some transfers pad a file). The points go into out.points' own buffer
// where it has room for them. Refuses, with out untouched and a reason
// in a few plain words (as "it ends too early"), a start that is not one complete series
// of points followed by one method snapshot: another first type id, a truncated file, an
// item count below 1 or above the stored capacity, a negative capacity, an item other
// than a point before the last one, or a last item that is not the method snapshot.
bool DecodeDataFile(std::span<const std::uint8_t> bytes, LoadedData& out, std::string& reason);

enum class WriteOutcome {
  Written,
  FullDisk,  // less free space than the rule asks; nothing was written
  Failed,    // the file could not be written (error says why); an existing file is kept
};

// The one sentence for a full disk: the notice of a FullDisk outcome, and the start of
// every other report of one.
inline constexpr const char* kFullDiskText = "Cannot write. Full disk.";
// The error of a FullDisk outcome: "Only 1023 bytes free for /data/run.wvd."
std::string FreeSpaceShortfall(std::uintmax_t freeBytes, const std::filesystem::path& path);

struct [[nodiscard]] WriteResult {
  WriteOutcome outcome = WriteOutcome::Written;
  std::string error;  // for a person; empty when written
  explicit operator bool() const { return outcome == WriteOutcome::Written; }
};

// The free-space rule of the data file: a write needs kDataFileFreeSpaceMinimum free
// bytes. Only a known amount below that is a full disk: free space that cannot be told
// (the probe fails, as for a folder that does not exist) is not, and the write goes on
// and reports its own error.
bool DataFileLacksFreeSpace(std::optional<std::uintmax_t> freeBytes);
// Known to be enough: false also for free space that cannot be told. The window's check
// before a save still uses this; it should move to DataFileLacksFreeSpace.
bool DataFileFitsFreeSpace(std::optional<std::uintmax_t> freeBytes);

// Writes the data file of series and method to path through the atomic writer, unless
// DataFileLacksFreeSpace for the volume of path's folder (FullDisk). The second form
// takes the free space as already measured.
WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method);
WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                          std::optional<std::uintmax_t> freeBytes);

struct [[nodiscard]] ReadResult {
  bool ok = false;
  bool damaged = false;  // the file was read but is not a usable data file
  std::string reason;    // what is wrong in a few plain words: the decoder's, or the system's
  std::string error;     // the whole sentence: ReadFailureMessage for the path as it was given
  LoadedData data;       // valid only when ok
  explicit operator bool() const { return ok; }
};

// Reads and decodes the data file at path. Files longer than the largest data file are
// refused without being read in full; so is what is not a regular file.
ReadResult ReadDataFile(const std::filesystem::path& path);

// Reads data files one after another, as a calibration reads its runs, into buffers it
// keeps from one file to the next (the file's bytes, the points, the series), so that
// after the first file of a size nothing is allocated and no memory is mapped afresh.
class DataFileReader {
 public:
  // Reads and decodes the data file at path as ReadDataFile does. The result, and on
  // success series() (its points with the stored capacity and growth step), hold until
  // the next Read; after a failure series() is empty.
  const ReadResult& Read(const std::filesystem::path& path);
  const PointSeries& series() const { return series_; }

 private:
  std::vector<std::uint8_t> bytes_;
  ReadResult result_;
  PointSeries series_;
};

// One plain sentence on a data file that was not read, naming file as the operator knows
// it (the window passes the name it shows, the tool the path it was given):
//   "run.wvd is not a data file of this program, or it is damaged: it ends too early."
//   "run.wvd could not be opened: Permission denied."
// Empty for a file that was read.
std::string ReadFailureMessage(const std::filesystem::path& file, const ReadResult& result);

// The free bytes on the volume a file at path is written to (that of its folder).
std::optional<std::uintmax_t> FreeSpaceForFile(const std::filesystem::path& path);

}  // namespace marvane
