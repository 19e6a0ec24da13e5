/*
 * Turns a run's header, points and marks into the bytes of a journal and back. Encoding puts kind
 * and payload in place first, and Frame then adds the length and the checksum over them. Decoding
 * checks magic, version, lengths and header checksum before it takes the header's contents over,
 * then walks the records until one does not hold. A bad header refuses the whole file, while a bad
 * record only ends the reading, so what came before a cut-off write is kept.
 */
#include "journal/journal_format.h"

#include <algorithm>
#include <cstring>

#include "common/le.h"

namespace marvane {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // Eight steps of the division for one byte: i = 128 shifts down to 1 in seven, and the eighth
    // gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

template <typename T>
void Put(std::uint8_t* at, T value) {
  // Goes through bytes because fields sit at unaligned offsets, such as 3 in a record.
  LittleEndian<T> field;
  field.set(value);
  std::memcpy(at, field.bytes.data(), sizeof(T));
}

template <typename T>
T Get(const std::uint8_t* at) {
  LittleEndian<T> field;
  std::memcpy(field.bytes.data(), at, sizeof(T));
  return field.get();
}

// Frames a record whose kind and payload stand in out from offset 2: the length before
// them, the checksum after.
void Frame(std::span<std::uint8_t> out) {
  // A point record of 19 bytes gives body 13, the kind and 12 of payload, and its checksum at
  // offset 15.
  const std::size_t body = out.size() - kRecordFrameBytes + 1;
  Put<std::uint16_t>(out.data(), static_cast<std::uint16_t>(body));
  // The checksum covers the length as well, so that must be in place first.
  Put<std::uint32_t>(out.data() + 2 + body, Crc32(out.first(2 + body)));
}

// The payload's length of each kind; 0 for a kind this version does not know.
std::size_t PayloadBytes(std::uint8_t kind) {
  // A byte outside the enum matches no case and reaches the 0, at which DecodeJournal stops
  // reading.
  switch (static_cast<JournalRecordKind>(kind)) {
    case JournalRecordKind::Point:
      return kPointRecordBytes - kRecordFrameBytes;
    case JournalRecordKind::Paused:
    case JournalRecordKind::Resumed:
    case JournalRecordKind::Stopped:
      return kMarkRecordBytes - kRecordFrameBytes;
  }
  return 0;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // Starting from all ones makes leading zero bytes count; with the closing inversion, empty input
  // gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> EncodeJournalHeader(const JournalHeader& header) {
  const std::size_t folderBytes = header.startFolder.size();
  // The limit also keeps the header's length, at most 5742, within its 16 bits.
  if (folderBytes > kMaxJournalFolderBytes) return {};
  std::vector<std::uint8_t> bytes(JournalHeaderSize(folderBytes));
  std::uint8_t* p = bytes.data();
  std::memcpy(p, kJournalMagic.data(), kJournalMagic.size());
  Put<std::uint16_t>(p + 8, kJournalVersion);
  Put<std::uint16_t>(p + 10, static_cast<std::uint16_t>(bytes.size()));
  Put<std::int64_t>(p + 12, header.startMs);
  Put<std::uint16_t>(p + 20, static_cast<std::uint16_t>(folderBytes));
  std::memcpy(p + kJournalFixedHeaderBytes, header.startFolder.data(), folderBytes);
  // The record is stored as it lies in memory, so its size and layout are part of the file format.
  std::memcpy(p + kJournalFixedHeaderBytes + folderBytes, static_cast<const void*>(&header.method),
              sizeof(MethodRecord));
  const std::size_t checked = bytes.size() - kJournalChecksumBytes;
  Put<std::uint32_t>(p + checked, Crc32(std::span(bytes).first(checked)));
  return bytes;
}

void EncodePointRecord(const DataPoint& point, std::span<std::uint8_t, kPointRecordBytes> out) {
  out[2] = static_cast<std::uint8_t>(JournalRecordKind::Point);
  // The six bytes are taken as they are, with no conversion, so a point reads back bit for bit.
  std::memcpy(out.data() + 3, point.time.bytes.data(), 6);
  std::memcpy(out.data() + 9, point.potential.bytes.data(), 6);
  Frame(out);
}

void EncodeMarkRecord(JournalRecordKind kind, std::int64_t timeMs, std::span<std::uint8_t, kMarkRecordBytes> out) {
  out[2] = static_cast<std::uint8_t>(kind);
  Put<std::int64_t>(out.data() + 3, timeMs);
  Frame(out);
}

std::vector<std::uint8_t> EncodeJournal(const JournalContents& contents) {
  std::vector<std::uint8_t> bytes = EncodeJournalHeader(contents.header);
  if (bytes.empty()) return bytes;
  std::array<std::uint8_t, kPointRecordBytes> point{};
  std::array<std::uint8_t, kMarkRecordBytes> mark{};
  auto nextMark = contents.marks.begin();
  const auto marksUpTo = [&](std::size_t points) {
    // nextMark only moves forward, so marks must be ordered by pointsBefore. A mark with
    // pointsBefore 1 goes between points 0 and 1.
    for (; nextMark != contents.marks.end() && nextMark->pointsBefore <= points; ++nextMark) {
      EncodeMarkRecord(nextMark->kind, nextMark->timeMs, mark);
      bytes.insert(bytes.end(), mark.begin(), mark.end());
    }
  };
  for (std::size_t i = 0; i < contents.points.size(); ++i) {
    marksUpTo(i);
    EncodePointRecord(contents.points[i], point);
    bytes.insert(bytes.end(), point.begin(), point.end());
  }
  // The largest size_t lets out the marks that are left, such as a stop after the last point.
  marksUpTo(static_cast<std::size_t>(-1));
  return bytes;
}

JournalDecode DecodeJournal(std::span<const std::uint8_t> bytes, JournalContents& out, std::string& reason) {
  // Ten bytes reach through the version, so a file of another version is told from a damaged one
  // before the rest of its layout matters.
  if (bytes.size() < kJournalMagic.size() + 2 ||
      !std::equal(kJournalMagic.begin(), kJournalMagic.end(), bytes.data())) {
    reason = "it does not begin as a journal of this program";
    return JournalDecode::DamagedHeader;
  }
  const std::uint16_t version = Get<std::uint16_t>(bytes.data() + 8);
  if (version != kJournalVersion) {
    reason = "it is of version " + std::to_string(version) + ", this program reads version " +
             std::to_string(kJournalVersion);
    return JournalDecode::OtherVersion;
  }
  if (bytes.size() < kJournalFixedHeaderBytes) {
    reason = "its header ends too early";
    return JournalDecode::DamagedHeader;
  }
  const std::size_t headerBytes = Get<std::uint16_t>(bytes.data() + 10);
  const std::size_t folderBytes = Get<std::uint16_t>(bytes.data() + 20);
  // The two lengths must agree before they are relied on; this also keeps the subtraction for
  // checked from going below zero.
  if (folderBytes > kMaxJournalFolderBytes || headerBytes != JournalHeaderSize(folderBytes)) {
    reason = "its header is inconsistent";
    return JournalDecode::DamagedHeader;
  }
  if (bytes.size() < headerBytes) {
    reason = "its header ends too early";
    return JournalDecode::DamagedHeader;
  }
  const std::size_t checked = headerBytes - kJournalChecksumBytes;
  if (Get<std::uint32_t>(bytes.data() + checked) != Crc32(bytes.first(checked))) {
    reason = "its header is damaged";
    return JournalDecode::DamagedHeader;
  }

  JournalContents read;
  read.header.startMs = Get<std::int64_t>(bytes.data() + 12);
  read.header.startFolder.assign(reinterpret_cast<const char*>(bytes.data()) + kJournalFixedHeaderBytes, folderBytes);
  std::memcpy(static_cast<void*>(&read.header.method), bytes.data() + kJournalFixedHeaderBytes + folderBytes,
              sizeof(MethodRecord));

  std::size_t at = headerBytes;
  const auto cut = [&](const char* why) {
    read.tailCut = true;
    read.tailReason = why;
  };
  while (at < bytes.size()) {
    const std::span<const std::uint8_t> rest = bytes.subspan(at);
    if (rest.size() < 3) {
      cut("its last record ends too early");
      break;
    }
    const std::size_t body = Get<std::uint16_t>(rest.data());
    const std::uint8_t kind = rest[2];
    const std::size_t payload = PayloadBytes(kind);
    // Ties the length to the kind before it is used to step on: 13 for a point, 9 for a mark.
    if (payload == 0 || body != payload + 1) {
      cut("a record of an unknown kind or length");
      break;
    }
    if (rest.size() < 2 + body + kJournalChecksumBytes) {
      cut("its last record ends too early");
      break;
    }
    if (Get<std::uint32_t>(rest.data() + 2 + body) != Crc32(rest.first(2 + body))) {
      cut("a record is damaged");
      break;
    }
    const std::uint8_t* p = rest.data() + 3;
    if (static_cast<JournalRecordKind>(kind) == JournalRecordKind::Point) {
      if (read.points.size() >= static_cast<std::size_t>(PointCapacity)) {
        cut("more points than a series holds");
        break;
      }
      DataPoint point;
      std::memcpy(point.time.bytes.data(), p, 6);
      std::memcpy(point.potential.bytes.data(), p + 6, 6);
      read.points.push_back(point);
    } else {
      // The file stores no count with a mark; the points read so far give it, which matches the
      // order EncodeJournal writes.
      read.marks.push_back({static_cast<JournalRecordKind>(kind), Get<std::int64_t>(p), read.points.size()});
    }
    at += 2 + body + kJournalChecksumBytes;
  }
  // at moves on only past an accepted record: a 1646-byte header, two points and 5 stray bytes
  // give 1684.
  read.wholeBytes = at;
  out = std::move(read);
  return JournalDecode::Read;
}

}  // namespace marvane
