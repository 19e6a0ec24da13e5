/*
 * Pins the journal's byte layout and what its decoder does with good, cut and damaged input. The
 * decoding tests start from SampleRun, encode it, then decode the bytes whole, shortened or
 * altered; record boundaries known in advance tell what must survive. Damage after the header
 * still gives Read, with the records before it and tailCut set, whereas a bad header refuses the
 * whole journal. Because the layout tests compare with literal bytes, a change made alike to
 * encoder and decoder still fails here.
 */
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace marvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

DataPoint Point(double t, double v) { return DataPoint::Make(t, v); }

// Point 0, a pause and a resume after it, points 1 and 2, the stop: records ending at
// 1650 (the header of a 4-byte folder: 22 + 4 + 1620 + 4), 1669, 1684, 1699, 1718, 1737
// and 1752 (points take 19 bytes, marks 15).
JournalContents SampleRun() {
  JournalContents c;
  c.header.startMs = 1700000000123;
  c.header.startFolder = "/lab";
  c.header.method = DefaultMethodRecord();
  c.header.method.description[2].set("river");
  // The last number of each mark is how many points precede it, and this alone places the mark
  // among the points when encoding: both marks with 1 land between points 0 and 1, the one with 3
  // after the last point.
  c.points = {Point(0, 0.1), Point(1, 0.2), Point(2, 0.3)};
  c.marks = {{JournalRecordKind::Paused, 1700000001000, 1},
             {JournalRecordKind::Resumed, 1700000031000, 1},
             {JournalRecordKind::Stopped, 1700000040000, 3}};
  return c;
}
// Entry i is the file length after i whole records, entry 0 being the bare header. A change to
// SampleRun or to a record size must be carried over here and to the fixed offsets in the tests
// below.
const std::size_t kBoundaries[] = {1650, 1669, 1684, 1699, 1718, 1737, 1752};

TEST(JournalFormat, Crc32IsTheCommonOne) {
  const std::string check = "123456789";
  // This is the published check value of CRC-32 for these nine digits, so it tells the polynomial,
  // the bit order and the final inversion apart from other variants.
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(JournalFormat, HeaderLayout) {
  const JournalContents run = SampleRun();
  const Bytes header = EncodeJournalHeader(run.header);
  ASSERT_EQ(header.size(), 1650u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 8), "MARVJRNL");
  // Both numbers take two bytes, low byte first: 1650 is 0x0672, stored as 72 06.
  EXPECT_EQ(Bytes(header.begin() + 8, header.begin() + 12), (Bytes{1, 0, 0x72, 0x06}));  // version 1, length 1650
  // 1700000000123 = 0x0000018BCFE5687B
  EXPECT_EQ(Bytes(header.begin() + 12, header.begin() + 20), (Bytes{0x7B, 0x68, 0xE5, 0xCF, 0x8B, 0x01, 0, 0}));
  EXPECT_EQ(Bytes(header.begin() + 20, header.begin() + 26), (Bytes{4, 0, '/', 'l', 'a', 'b'}));
  // The method is stored as its memory image, so a changed field or padding in MethodRecord
  // changes the file format too.
  EXPECT_EQ(std::memcmp(header.data() + 26, &run.header.method, sizeof(MethodRecord)), 0);
  const std::uint32_t crc = Crc32(std::span(header).first(1646));
  EXPECT_EQ(Bytes(header.begin() + 1646, header.end()),
            (Bytes{static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                   static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)}));

  // The folder may take at most 4096 bytes. One more gives an empty result instead of a shortened
  // path; at the limit the header is 5742 bytes.
  JournalHeader tooLong = run.header;
  tooLong.startFolder = std::string(4097, 'f');
  EXPECT_TRUE(EncodeJournalHeader(tooLong).empty());
  tooLong.startFolder.pop_back();
  EXPECT_EQ(EncodeJournalHeader(tooLong).size(), 22u + 4096 + 1620 + 4);
}

// The checksums are zlib's crc32 of the bytes before them.
TEST(JournalFormat, RecordLayout) {
  std::array<std::uint8_t, kPointRecordBytes> point{};
  EncodePointRecord(Point(1.0, 0.5), point);  // Real48 1.0 = 81 00.., 0.5 = 80 00..
  // The leading length counts the kind and the payload, not itself or the checksum: 1 + 6 + 6 = 13
  // (0x0D) here, and 1 + 8 = 9 for a mark.
  EXPECT_EQ(Bytes(point.begin(), point.end()),
            (Bytes{0x0D, 0, 1, 0x81, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0x39, 0x9F, 0x99, 0x13}));
  std::array<std::uint8_t, kMarkRecordBytes> mark{};
  // A mark record holds no point count; the decoder has to derive it from the points read before
  // the mark.
  EncodeMarkRecord(JournalRecordKind::Paused, 1700000000123, mark);
  EXPECT_EQ(Bytes(mark.begin(), mark.end()),
            (Bytes{9, 0, 2, 0x7B, 0x68, 0xE5, 0xCF, 0x8B, 0x01, 0, 0, 0x9D, 0x86, 0x09, 0x61}));
}

TEST(JournalFormat, RoundTrip) {
  const JournalContents run = SampleRun();
  const Bytes bytes = EncodeJournal(run);
  ASSERT_EQ(bytes.size(), 1752u);
  JournalContents read;
  std::string reason;
  ASSERT_EQ(DecodeJournal(bytes, read, reason), JournalDecode::Read);
  EXPECT_EQ(read.header, run.header);
  EXPECT_EQ(read.points, run.points);
  EXPECT_EQ(read.marks, run.marks);
  EXPECT_EQ(read.wholeBytes, 1752u);
  EXPECT_FALSE(read.tailCut);
  EXPECT_TRUE(read.stopped());
}

// A journal cut anywhere after its header keeps exactly the whole records before the cut.
TEST(JournalFormat, ACutTailEndsAtTheLastWholeRecord) {
  const Bytes whole = EncodeJournal(SampleRun());
  // Points and marks in the records before each boundary.
  const std::size_t points[] = {0, 1, 1, 1, 2, 3, 3};
  const std::size_t marks[] = {0, 0, 1, 2, 2, 2, 3};
  for (std::size_t length = 1650; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    // Counts the whole records that fit in length. For 1690, boundary 1684 fits and 1699 does not,
    // so records is 2: one point, one mark, and six bytes of tail left out. The bound on the index
    // ends the loop at the full 1752 bytes.
    std::size_t records = 0;
    while (records + 1 < std::size(kBoundaries) && kBoundaries[records + 1] <= length) ++records;
    JournalContents read;
    std::string reason;
    ASSERT_EQ(DecodeJournal(std::span(whole).first(length), read, reason), JournalDecode::Read);
    EXPECT_EQ(read.points.size(), points[records]);
    EXPECT_EQ(read.marks.size(), marks[records]);
    EXPECT_EQ(read.wholeBytes, kBoundaries[records]);
    // A cut exactly between two records is no cut tail, even when the stop mark is gone.
    EXPECT_EQ(read.tailCut, length != kBoundaries[records]);
  }
}

// A damaged record ends what is read, even where whole records follow it: nothing after
// a damage is taken, nothing is put in its place.
TEST(JournalFormat, ADamagedRecordEndsTheJournal) {
  const Bytes whole = EncodeJournal(SampleRun());
  struct Damage {
    const char* what;
    std::size_t at;  // a byte of point 1's record (1699 .. 1717)
    std::uint8_t value;
    // With the checksum made valid again, the record can only be refused for its kind or length.
    bool fixChecksum;
    const char* reason;
  };
  const Damage cases[] = {
      {"a bit of the potential", 1699 + 10, 0x55, false, "a record is damaged"},
      {"the checksum", 1699 + 16, 0x00, false, "a record is damaged"},
      {"an unknown kind", 1699 + 2, 9, true, "a record of an unknown kind or length"},
      {"a mark's kind on a point's length", 1699 + 2, 4, true, "a record of an unknown kind or length"},
      {"a length that does not fit", 1699, 0x0C, true, "a record of an unknown kind or length"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes bytes = whole;
    bytes[d.at] = d.value;
    if (d.fixChecksum) {
      // The checksum covers the 15 bytes before it: length, kind and two six-byte numbers.
      const std::uint32_t crc = Crc32(std::span(bytes).subspan(1699, 15));
      for (int i = 0; i < 4; ++i) bytes[1699 + 15 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    JournalContents read;
    std::string reason;
    ASSERT_EQ(DecodeJournal(bytes, read, reason), JournalDecode::Read);
    EXPECT_EQ(read.points, std::vector<DataPoint>{Point(0, 0.1)});
    EXPECT_EQ(read.marks.size(), 2u);
    // Reading ends where the damaged record begins, so point 2 and the stop mark are lost although
    // their bytes are intact.
    EXPECT_EQ(read.wholeBytes, 1699u);
    EXPECT_TRUE(read.tailCut);
    EXPECT_EQ(read.tailReason, d.reason);
    EXPECT_FALSE(read.stopped());
  }
}

TEST(JournalFormat, NoMorePointsThanASeriesHolds) {
  JournalContents run = SampleRun();
  run.marks.clear();
  // Identical points are enough, as the decoder does not ask for rising times. Just the one point
  // over the limit is dropped.
  run.points.assign(PointCapacity + 1, Point(1, 1));
  JournalContents read;
  std::string reason;
  ASSERT_EQ(DecodeJournal(EncodeJournal(run), read, reason), JournalDecode::Read);
  EXPECT_EQ(read.points.size(), static_cast<std::size_t>(PointCapacity));
  EXPECT_TRUE(read.tailCut);
  EXPECT_EQ(read.tailReason, "more points than a series holds");
}

// What is not a journal header of this version is refused and leaves out untouched.
TEST(JournalFormat, HeadersThatAreRefused) {
  const Bytes whole = EncodeJournal(SampleRun());
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes b = whole;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    JournalDecode result;
    const char* reason;
  };
  // The version is judged before the checksum, so a changed version byte reports OtherVersion and
  // not damage. Length 0x0673 is 1651, while a 4-byte folder needs 1650; 0x20 in the folder
  // length's high byte makes it 0x2004, or 8196, above the limit of 4096. Bytes 200 and 13 lie in
  // the method and the start time, where only the checksum can notice a change.
  const Case cases[] = {
      {"nothing", {}, JournalDecode::DamagedHeader, "it does not begin as a journal of this program"},
      {"another magic", changed(0, 'm'), JournalDecode::DamagedHeader,
       "it does not begin as a journal of this program"},
      {"version 2", changed(8, 2), JournalDecode::OtherVersion, "it is of version 2, this program reads version 1"},
      {"version 0", changed(8, 0), JournalDecode::OtherVersion, "it is of version 0, this program reads version 1"},
      {"version only", Bytes(whole.begin(), whole.begin() + 10), JournalDecode::DamagedHeader,
       "its header ends too early"},
      {"a header length that does not fit the folder", changed(10, 0x73), JournalDecode::DamagedHeader,
       "its header is inconsistent"},
      {"a folder longer than allowed", changed(21, 0x20), JournalDecode::DamagedHeader, "its header is inconsistent"},
      {"a header cut short", Bytes(whole.begin(), whole.begin() + 1649), JournalDecode::DamagedHeader,
       "its header ends too early"},
      {"a changed byte of the method", changed(200, 0x41), JournalDecode::DamagedHeader, "its header is damaged"},
      {"a changed start time", changed(13, 0), JournalDecode::DamagedHeader, "its header is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalContents read;
    // A point that no journal here contains, so that clearing or partly filling the output would
    // show.
    read.points = {Point(9, 9)};
    std::string reason;
    EXPECT_EQ(DecodeJournal(c.bytes, read, reason), c.result);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(read.points, std::vector<DataPoint>{Point(9, 9)});
  }
}

}  // namespace
}  // namespace marvane
