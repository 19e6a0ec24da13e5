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

std::int16_t GetInt16(const std::uint8_t* at) {
  Int16 word;
  std::memcpy(word.bytes.data(), at, 2);
  return word.get();
}

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::vector<std::uint8_t> EncodeDataFile(const PointSeries& series, const MethodRecord& method) {
  const std::size_t n = series.size();
  if (n > kMaxDataFilePoints) return {};
  const auto count = static_cast<std::int16_t>(n + 1);
  // A series filled to its capacity has no room for the snapshot item; storing a
  // capacity below the count would give a file that cannot be read back.
  const std::int16_t capacity = series.capacity() < count ? count : series.capacity();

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

std::vector<std::uint8_t> EncodeDataFile(const LoadedData& data) {
  return EncodeDataFile(data.ToSeries(), data.method);
}

bool DecodeDataFile(std::span<const std::uint8_t> bytes, LoadedData& out, std::string& reason) {
  const std::size_t size = bytes.size();
  if (size < 2) {
    reason = "it holds only " + Bytes(size) + ", too few for a data file.";
    return false;
  }
  const std::int16_t kind = GetInt16(bytes.data());
  if (kind != kSeriesTypeId) {
    reason = "it does not begin with the type id of a point series (" + std::to_string(kSeriesTypeId) + ") but with " +
             std::to_string(kind) + ".";
    return false;
  }
  if (size < kDataFileHeaderBytes) {
    reason = "it ends after " + Bytes(size) + ", inside the header of the series.";
    return false;
  }
  const std::int16_t count = GetInt16(bytes.data() + 2);
  const std::int16_t capacity = GetInt16(bytes.data() + 4);
  const std::int16_t growthStep = GetInt16(bytes.data() + 6);
  if (capacity < 0) {
    reason = "its series has a negative capacity (" + std::to_string(capacity) + ").";
    return false;
  }
  if (count < 1) {
    reason = "its item count is " + std::to_string(count) + ", but every data file holds at least the method snapshot.";
    return false;
  }
  if (count > capacity) {
    reason = "its series holds " + std::to_string(count) + " items, more than its capacity of " +
             std::to_string(capacity) + ".";
    return false;
  }

  const std::size_t points = static_cast<std::size_t>(count) - 1;
  std::vector<DataPoint> decoded;
  decoded.reserve(points);
  std::size_t offset = kDataFileHeaderBytes;
  for (std::size_t k = 0; k < points; ++k) {
    if (size - offset < 2) {
      reason = "it ends after " + Bytes(size) + ", before point " + std::to_string(k) + " of " +
               std::to_string(points) + ".";
      return false;
    }
    const std::int16_t id = GetInt16(bytes.data() + offset);
    if (id != kDataPointTypeId) {
      reason = "item " + std::to_string(k) + " at offset " + std::to_string(offset) + " has the type id " +
               std::to_string(id) +
               (id == kMethodSnapshotTypeId ? ", a method snapshot before the last item"
                                            : ", not that of a point (" + std::to_string(kDataPointTypeId) + ")") +
               ".";
      return false;
    }
    if (size - offset < kPointItemBytes) {
      reason = "it ends after " + Bytes(size) + ", inside point " + std::to_string(k) + ".";
      return false;
    }
    DataPoint point;
    std::memcpy(point.time.bytes.data(), bytes.data() + offset + 2, 6);
    std::memcpy(point.potential.bytes.data(), bytes.data() + offset + 8, 6);
    decoded.push_back(point);
    offset += kPointItemBytes;
  }

  if (size - offset < 2) {
    reason = "it ends after " + Bytes(size) + ", before the method snapshot.";
    return false;
  }
  const std::int16_t lastId = GetInt16(bytes.data() + offset);
  if (lastId != kMethodSnapshotTypeId) {
    reason = "its last item (" + std::to_string(points) + ") at offset " + std::to_string(offset) +
             " has the type id " + std::to_string(lastId) + ", not that of the method snapshot (" +
             std::to_string(kMethodSnapshotTypeId) + ").";
    return false;
  }
  if (size - offset < kSnapshotItemBytes) {
    reason = "it ends after " + Bytes(size) + ", inside the method snapshot.";
    return false;
  }
  MethodRecord method;
  std::memcpy(static_cast<void*>(&method), bytes.data() + offset + 2, sizeof(MethodRecord));
  offset += kSnapshotItemBytes;
  if (offset != size) {
    reason = "it holds " + Bytes(size - offset) + " after the method snapshot; a series of " + std::to_string(points) +
             " points is " + Bytes(offset) + " long.";
    return false;
  }

  out.points = std::move(decoded);
  out.capacity = capacity;
  out.growthStep = growthStep;
  out.method = method;
  return true;
}

bool DataFileLacksFreeSpace(std::optional<std::uintmax_t> freeBytes) {
  return freeBytes.has_value() && *freeBytes < kDataFileFreeSpaceMinimum;
}

bool DataFileFitsFreeSpace(std::optional<std::uintmax_t> freeBytes) {
  return freeBytes.has_value() && !DataFileLacksFreeSpace(freeBytes);
}

std::optional<std::uintmax_t> FreeSpaceForFile(const std::filesystem::path& path) {
  return FreeSpaceAt(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
}

WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method) {
  return WriteDataFile(path, series, method, FreeSpaceForFile(path));
}

WriteResult WriteDataFile(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                          std::optional<std::uintmax_t> freeBytes) {
  if (DataFileLacksFreeSpace(freeBytes)) {
    return {WriteOutcome::FullDisk, "Only " + Bytes(*freeBytes) + " free for " + path.string() + "."};
  }
  const std::vector<std::uint8_t> bytes = EncodeDataFile(series, method);
  if (bytes.empty()) {
    return {WriteOutcome::Failed, "A data file holds at most " + std::to_string(kMaxDataFilePoints) +
                                      " points; the series has " + std::to_string(series.size()) + "."};
  }
  if (FileResult written = WriteFileAtomically(path, bytes); !written) {
    return {WriteOutcome::Failed, written.error};
  }
  return {};
}

ReadResult ReadDataFile(const std::filesystem::path& path) {
  ReadResult result;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxDataFileBytes) {
    result.damaged = true;
    result.error = "The data file " + path.string() + " is damaged: it is " + std::to_string(size) +
                   " bytes long, longer than any data file (" + std::to_string(kMaxDataFileBytes) + ").";
    return result;
  }
  std::vector<std::uint8_t> bytes;
  if (FileResult read = ReadWholeFile(path, bytes, kMaxDataFileBytes); !read) {
    result.error = read.error;
    return result;
  }
  std::string reason;
  if (!DecodeDataFile(bytes, result.data, reason)) {
    result.damaged = true;
    result.error = "The data file " + path.string() + " is damaged: " + reason;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace marvane
