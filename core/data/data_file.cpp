#include "data/data_file.h"

#include <cstring>
#include <system_error>

#include "common/atomic_file.h"

namespace marvane {

namespace {

void PutInt16(std::uint8_t* at, std::int16_t value) {
  Int16 word;
  word.set(value);
  std::memcpy(at, word.bytes.data(), 2);
}

// Checks no length itself: the decoder makes sure that the bytes are there before each call.
std::int16_t GetInt16(const std::uint8_t* at) {
  Int16 word;
  std::memcpy(word.bytes.data(), at, 2);
  return word.get();
}

}  // namespace

std::vector<std::uint8_t> EncodeDataFile(const PointSeries& series, const MethodRecord& method) {
  const std::size_t n = series.size();
  if (n > kMaxDataFilePoints) return {};
  // The limit above keeps this cast in range: 32766 points give 32767, the largest int16.
  const auto count = static_cast<std::int16_t>(n + 1);
  // A series filled to its capacity has no room for the snapshot item; storing a
  // capacity below the count would give a file that cannot be read back.
  const std::int16_t capacity = series.capacity() < count ? count : series.capacity();

  // Sized exactly, so the snapshot copied last ends where the buffer ends. For two points the
  // snapshot item starts at 8 + 28 = 36 and the length is 1658.
  std::vector<std::uint8_t> bytes(DataFileSize(n));
  std::uint8_t* p = bytes.data();
  PutInt16(p + 0, kSeriesTypeId);
  PutInt16(p + 2, count);
  PutInt16(p + 4, capacity);
  PutInt16(p + 6, series.growthStep());
  p += kDataFileHeaderBytes;
  for (const DataPoint& point : series) {
    PutInt16(p, kDataPointTypeId);
    std::memcpy(p + 2, point.time.bytes.data(), 6);
    std::memcpy(p + 8, point.potential.bytes.data(), 6);
    p += kPointItemBytes;
  }
  PutInt16(p, kMethodSnapshotTypeId);
  std::memcpy(p + 2, static_cast<const void*>(&method), sizeof(MethodRecord));
  return bytes;
}

// Goes through a series that keeps the stored capacity and growth step, so decoded data encodes to
// the same object bytes again; padding after the object is not kept.
std::vector<std::uint8_t> EncodeDataFile(const LoadedData& data) {
  return EncodeDataFile(data.ToSeries(), data.method);
}

// The reasons are for the operator: what is wrong in a few plain words, no offsets or
// type ids; ReadFailureMessage puts them into a sentence.
bool DecodeDataFile(std::span<const std::uint8_t> bytes, LoadedData& out, std::string& reason) {
  constexpr const char* kEndsEarly = "it ends too early";
  const std::size_t size = bytes.size();
  if (size < 2) {
    reason = size == 0 ? "it is empty" : kEndsEarly;
    return false;
  }
  if (GetInt16(bytes.data()) != kSeriesTypeId) {
    reason = "it does not begin like a data file";
    return false;
  }
  if (size < kDataFileHeaderBytes) {
    reason = kEndsEarly;
    return false;
  }
  const std::int16_t count = GetInt16(bytes.data() + 2);
  const std::int16_t capacity = GetInt16(bytes.data() + 4);
  const std::int16_t growthStep = GetInt16(bytes.data() + 6);
  // At least the method snapshot, and no more items than the series had room for.
  if (capacity < 0 || count < 1 || count > capacity) {
    reason = "its header is damaged";
    return false;
  }

  // Every item is checked before out is touched; the points are copied after.
  const std::size_t points = static_cast<std::size_t>(count) - 1;
  std::size_t offset = kDataFileHeaderBytes;
  for (std::size_t k = 0; k < points; ++k) {
    if (size - offset < 2) {
      reason = kEndsEarly;
      return false;
    }
    const std::int16_t id = GetInt16(bytes.data() + offset);
    if (id != kDataPointTypeId) {
      reason = id == kMethodSnapshotTypeId
                   ? "it holds fewer points than its header says"
                   : "point " + std::to_string(k + 1) + " of " + std::to_string(points) + " is damaged";
      return false;
    }
    if (size - offset < kPointItemBytes) {
      reason = kEndsEarly;
      return false;
    }
    offset += kPointItemBytes;
  }

  if (size - offset < 2) {
    reason = kEndsEarly;
    return false;
  }
  const std::int16_t lastId = GetInt16(bytes.data() + offset);
  if (lastId != kMethodSnapshotTypeId) {
    reason = lastId == kDataPointTypeId ? "it holds more points than its header says"
                                        : "the method stored with the points is missing";
    return false;
  }
  if (size - offset < kSnapshotItemBytes) {
    reason = kEndsEarly;
    return false;
  }
  // The file is one object; what follows it (padding some transfers add) is not read.

  // Into the points' own buffer where it is large enough (a LoadedData read into again).
  out.points.resize(points);
  const std::uint8_t* item = bytes.data() + kDataFileHeaderBytes;
  for (DataPoint& point : out.points) {
    std::memcpy(point.time.bytes.data(), item + 2, 6);
    std::memcpy(point.potential.bytes.data(), item + 8, 6);
    item += kPointItemBytes;
  }
  out.capacity = capacity;
  out.growthStep = growthStep;
  std::memcpy(static_cast<void*>(&out.method), bytes.data() + offset + 2, sizeof(MethodRecord));
  return true;
}

bool DataFileLacksFreeSpace(std::optional<std::uintmax_t> freeBytes) {
  return freeBytes.has_value() && *freeBytes < kDataFileFreeSpaceMinimum;
}

// Not the opposite of DataFileLacksFreeSpace: both are false when the amount is unknown.
bool DataFileFitsFreeSpace(std::optional<std::uintmax_t> freeBytes) {
  return freeBytes.has_value() && !DataFileLacksFreeSpace(freeBytes);
}

// A bare name such as run.wvd has no parent path; it is written to the current folder, so the
// volume of that folder is asked.
std::optional<std::uintmax_t> FreeSpaceForFile(const std::filesystem::path& path) {
  return FreeSpaceAt(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
}

std::string FreeSpaceShortfall(std::uintmax_t freeBytes, const std::filesystem::path& path) {
  return "Only " + std::to_string(freeBytes) + (freeBytes == 1 ? " byte" : " bytes") + " free for " + path.string() +
         ".";
}

WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method) {
  return WriteDataFile(path, series, method, FreeSpaceForFile(path));
}

WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                          std::optional<std::uintmax_t> freeBytes) {
  if (DataFileLacksFreeSpace(freeBytes)) {
    return {WriteOutcome::FullDisk, FreeSpaceShortfall(*freeBytes, path)};
  }
  const std::vector<std::uint8_t> bytes = EncodeDataFile(series, method);
  // Empty can only mean too many points, as even a series without points encodes to 1630 bytes.
  if (bytes.empty()) {
    return {WriteOutcome::Failed, "A data file holds at most " + std::to_string(kMaxDataFilePoints) +
                                      " points; the series has " + std::to_string(series.size()) + "."};
  }
  if (FileResult written = WriteFileAtomically(path, bytes); !written) {
    return {WriteOutcome::Failed, written.error};
  }
  return {};
}

namespace {

// Reads the file at path into bytes and decodes it into result, whose data is refilled in
// its own buffers.
void ReadInto(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, ReadResult& result) {
  result.ok = false;
  result.damaged = false;
  result.reason.clear();
  result.error.clear();
  const auto refuse = [&](bool damaged, std::string reason) {
    result.damaged = damaged;
    result.reason = std::move(reason);
    result.error = ReadFailureMessage(path, result);
  };
  // One object is read: no data file is longer than kMaxDataFileBytes, so the bytes after
  // them are never needed (nor read, however large the file).
  if (FileResult read = ReadFileStart(path, bytes, kMaxDataFileBytes); !read) return refuse(false, read.reason);
  std::string reason;
  if (!DecodeDataFile(bytes, result.data, reason)) return refuse(true, reason);
  result.ok = true;
}

}  // namespace

ReadResult ReadDataFile(const std::filesystem::path& path) {
  ReadResult result;
  std::vector<std::uint8_t> bytes;
  ReadInto(path, bytes, result);
  return result;
}

const ReadResult& DataFileReader::Read(const std::filesystem::path& path) {
  ReadInto(path, bytes_, result_);
  if (result_)
    series_.Assign(result_.data.points, result_.data.capacity, result_.data.growthStep);
  else
    series_.Clear();
  return result_;
}

std::string ReadFailureMessage(const std::filesystem::path& file, const ReadResult& result) {
  if (result.ok) return {};
  if (result.damaged)
    return file.string() + " is not a data file of this program, or it is damaged: " + result.reason + ".";
  return file.string() + " could not be opened: " + result.reason + ".";
}

}  // namespace marvane
