#pragma once
// The run journal file: a header that says which run it is (magic, version, start time,
// start-up folder, the method the run measures with), then one framed record for every
// point and for every pause, resume and stop, in the order they happened. It is the one
// file the program appends to in place; docs/JOURNAL.md gives the layout.
//
// Header (all integers little-endian):
//   0       8  magic "MARVJRNL"
//   8       2  version, 1
//   10      2  header length H = 1646 + L (up to and with the checksum)
//   12      8  start of the run, milliseconds since 1970-01-01 UTC (signed)
//   20      2  L, the length of the start-up folder's text (at most 4096)
//   22      L  the start-up folder, as the system names it
//   22+L 1620  the MethodRecord, byte for byte as in the settings file
//   H-4     4  CRC-32 of bytes 0 .. H-5
// Record:
//   0       2  body length n (the kind byte and the payload)
//   2       1  kind: 1 point, 2 paused, 3 resumed, 4 stopped
//   3     n-1  payload: a point's time and potential (Real48 each, 12 bytes), or the wall
//              time of a mark in milliseconds since 1970-01-01 UTC (8 bytes)
//   2+n     4  CRC-32 of bytes 0 .. 1+n of the record

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/point_series.h"

namespace marvane {

inline constexpr std::array<std::uint8_t, 8> kJournalMagic = {'M', 'A', 'R', 'V', 'J', 'R', 'N', 'L'};
inline constexpr std::uint16_t kJournalVersion = 1;
inline constexpr std::size_t kJournalFixedHeaderBytes = 22;  // up to the folder's text
inline constexpr std::size_t kMaxJournalFolderBytes = 4096;
inline constexpr std::size_t kJournalChecksumBytes = 4;

constexpr std::size_t JournalHeaderSize(std::size_t folderBytes) {
  return kJournalFixedHeaderBytes + folderBytes + sizeof(MethodRecord) + kJournalChecksumBytes;
}

enum class JournalRecordKind : std::uint8_t { Point = 1, Paused = 2, Resumed = 3, Stopped = 4 };

inline constexpr std::size_t kRecordFrameBytes = 2 + 1 + 4;               // length, kind, checksum
inline constexpr std::size_t kPointRecordBytes = kRecordFrameBytes + 12;  // 19
inline constexpr std::size_t kMarkRecordBytes = kRecordFrameBytes + 8;    // 15

// Whole seconds of a time in milliseconds, rounded down (also before 1970).
constexpr std::int64_t FloorSeconds(std::int64_t ms) { return ms / 1000 - (ms % 1000 < 0 ? 1 : 0); }

// The CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320, as zlib computes it).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

struct JournalHeader {
  std::int64_t startMs = 0;  // wall clock, milliseconds since 1970-01-01 UTC
  std::string startFolder;   // the start-up folder, bytes as the system gives them
  MethodRecord method{};
  friend bool operator==(const JournalHeader&, const JournalHeader&) = default;
};

// A pause, resume or stop, with the number of points recorded before it.
struct JournalMark {
  JournalRecordKind kind = JournalRecordKind::Stopped;
  std::int64_t timeMs = 0;
  std::size_t pointsBefore = 0;
  friend bool operator==(const JournalMark&, const JournalMark&) = default;
};

struct JournalContents {
  JournalHeader header;
  std::vector<DataPoint> points;
  std::vector<JournalMark> marks;  // in the order they were recorded
  std::size_t wholeBytes = 0;      // the header and every whole record read
  bool tailCut = false;            // bytes after the last whole record were left out
  std::string tailReason;          // why, in a few plain words

  // The run's last mark was Stop.
  bool stopped() const { return !marks.empty() && marks.back().kind == JournalRecordKind::Stopped; }
};

// The header's bytes; empty when the folder's text is longer than kMaxJournalFolderBytes.
std::vector<std::uint8_t> EncodeJournalHeader(const JournalHeader& header);
// One record, written into out (which holds exactly that record's size).
void EncodePointRecord(const DataPoint& point, std::span<std::uint8_t, kPointRecordBytes> out);
void EncodeMarkRecord(JournalRecordKind kind, std::int64_t timeMs, std::span<std::uint8_t, kMarkRecordBytes> out);
// The whole journal of contents: the header, then points and marks in their order (a
// mark after the points counted in its pointsBefore). Empty as EncodeJournalHeader.
std::vector<std::uint8_t> EncodeJournal(const JournalContents& contents);

enum class JournalDecode {
  Read,           // out holds the header and every whole record up to the first that is not
  OtherVersion,   // the magic is right, the version is not this program's
  DamagedHeader,  // no journal of this program: wrong magic, a short or inconsistent header,
                  // or a header whose checksum does not match
};

// Reads a journal's bytes. The records are taken in their order up to the first that is
// not whole (cut short, a checksum that does not match, an unknown kind, a length that
// does not fit its kind) or that would take the points beyond PointCapacity; that one
// and everything after it are left out (tailCut, with the reason). Nothing is reordered
// and nothing is made up. reason says what is wrong with a header that is refused.
JournalDecode DecodeJournal(std::span<const std::uint8_t> bytes, JournalContents& out, std::string& reason);

}  // namespace marvane
