#include "data/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

std::int16_t WordAt(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}

void SetWord(std::vector<std::uint8_t>& b, std::size_t offset, std::int16_t value) {
  b[offset] = static_cast<std::uint8_t>(value);
  b[offset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

// A method whose texts carry leftovers after their terminators and whose valve part is
// not the default, so that a copy that rebuilds the record instead of keeping its bytes
// shows up.
MethodRecord MethodWithLeftovers() {
  MethodRecord m = DefaultMethodRecord();
  m.timeMaxText.set("120 min and more");
  m.timeMaxText.set("120 min");
  m.description[2].set("Sample river water 12");
  m.description[2].set("Sample");
  m.description[9].bytes[40] = static_cast<char>(0xE9);
  m.potentialShift = *Real48::FromDouble(0.05);
  m.damping.set(35);
  m.valveProgram.switchTimes[7].set("1,2,3");
  m.valveProgram.cycleCountText.bytes[20] = 'x';  // no terminator in the last byte
  return m;
}

PointSeries ThreePoints() {
  PointSeries s;
  s.Append(DataPoint::Make(0.0, 0.1));
  s.Append(DataPoint::Make(1.0, 0.2));
  s.Append(DataPoint::Make(2.0, -0.05));
  return s;
}

TEST(DataFile, EmptySeriesIsOneSnapshotIn1630Bytes) {
  const MethodRecord method = MethodWithLeftovers();
  const auto b = EncodeDataFile(PointSeries{}, method);
  ASSERT_EQ(b.size(), 1630u);
  EXPECT_EQ(WordAt(b, 0), 50);
  EXPECT_EQ(WordAt(b, 2), 1);
  EXPECT_EQ(WordAt(b, 4), 16350);
  EXPECT_EQ(WordAt(b, 6), 0);
  EXPECT_EQ(WordAt(b, 8), 631);
  EXPECT_EQ(std::memcmp(&b[10], &method, 1620), 0);

  LoadedData loaded;
  std::string reason;
  ASSERT_TRUE(DecodeDataFile(b, loaded, reason)) << reason;
  EXPECT_TRUE(loaded.points.empty());
  EXPECT_EQ(loaded.method, method);
}

TEST(DataFile, ThreePointsLayout) {
  const PointSeries series = ThreePoints();
  const MethodRecord method = MethodWithLeftovers();
  const auto b = EncodeDataFile(series, method);
  ASSERT_EQ(b.size(), 1672u);
  EXPECT_EQ(WordAt(b, 2), 4);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t at = 8 + 14 * k;
    EXPECT_EQ(WordAt(b, at), 630) << k;
    EXPECT_EQ(std::memcmp(&b[at + 2], series[k].time.bytes.data(), 6), 0) << k;
    EXPECT_EQ(std::memcmp(&b[at + 8], series[k].potential.bytes.data(), 6), 0) << k;
  }
  // Point 1 at 1 s: exponent byte 0x81, fraction 0.
  const std::uint8_t oneSecond[6] = {0x81, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&b[8 + 14 + 2], oneSecond, 6), 0);
  // The last 1622 bytes: id 631 and the record.
  EXPECT_EQ(WordAt(b, b.size() - 1622), 631);
  EXPECT_EQ(std::memcmp(&b[b.size() - 1620], &method, 1620), 0);
}

// Files as they may come from disk: decoding and encoding again gives back every byte.
TEST(DataFile, DecodeThenEncodeGivesTheSameBytes) {
  PointSeries odd;
  // A Real48 zero (exponent byte 0) with leftover fraction bytes, kept as it is.
  DataPoint zeroWithLeftovers;
  zeroWithLeftovers.time.bytes = {0, 1, 2, 3, 4, 5};
  zeroWithLeftovers.potential = *Real48::FromDouble(-1e-3);
  odd.Reset({zeroWithLeftovers, DataPoint::Make(0.5, 2.0)}, 5, 7);

  struct Case {
    const char* name;
    PointSeries series;
  };
  const Case cases[] = {{"empty", PointSeries{}}, {"three points", ThreePoints()}, {"other capacity", odd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = EncodeDataFile(c.series, MethodWithLeftovers());
    LoadedData loaded;
    std::string reason;
    ASSERT_TRUE(DecodeDataFile(file, loaded, reason)) << reason;
    EXPECT_EQ(loaded.points, c.series.points());
    EXPECT_EQ(loaded.capacity, c.series.capacity());
    EXPECT_EQ(loaded.growthStep, c.series.growthStep());
    EXPECT_EQ(EncodeDataFile(loaded), file);
  }
}

// A series filled to its capacity leaves no room for the snapshot in the stored count;
// the written capacity is raised to the count so that the file can be read again.
TEST(DataFile, FullSeriesIsWrittenWithRoomForTheSnapshot) {
  PointSeries full;
  full.Reset({}, 2, 0);
  ASSERT_TRUE(full.Append(DataPoint::Make(0, 0)));
  ASSERT_TRUE(full.Append(DataPoint::Make(1, 0)));
  const auto b = EncodeDataFile(full, DefaultMethodRecord());
  EXPECT_EQ(WordAt(b, 2), 3);
  EXPECT_EQ(WordAt(b, 4), 3);
  LoadedData loaded;
  std::string reason;
  EXPECT_TRUE(DecodeDataFile(b, loaded, reason)) << reason;
}

TEST(DataFile, LargestSeriesTheCountWordHolds) {
  std::vector<DataPoint> points(kMaxDataFilePoints, DataPoint::Make(1, 1));
  PointSeries largest;
  largest.Reset(points, 32767, 0);
  const auto b = EncodeDataFile(largest, DefaultMethodRecord());
  ASSERT_EQ(b.size(), kMaxDataFileBytes);
  EXPECT_EQ(WordAt(b, 2), 32767);
  LoadedData loaded;
  std::string reason;
  EXPECT_TRUE(DecodeDataFile(b, loaded, reason)) << reason;
  EXPECT_EQ(loaded.points.size(), kMaxDataFilePoints);

  points.push_back(DataPoint::Make(2, 2));
  largest.Reset(points, 32767, 0);
  EXPECT_TRUE(EncodeDataFile(largest, DefaultMethodRecord()).empty());
}

struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* reason;  // in the operator's words
};

// Damaged variants of the three-point file (items at 8, 22, 36; snapshot at 50).
TEST(DataFile, DamagedFilesAreRefusedAndLeaveTheResultUntouched) {
  const auto cut = [](std::size_t n) { return [n](std::vector<std::uint8_t>& b) { b.resize(n); }; };
  const auto word = [](std::size_t at, std::int16_t v) {
    return [at, v](std::vector<std::uint8_t>& b) { SetWord(b, at, v); };
  };
  constexpr const char* kEarly = "it ends too early";
  constexpr const char* kHeader = "its header is damaged";
  const Damage damages[] = {
      {"no bytes", cut(0), "it is empty"},
      {"one byte", cut(1), kEarly},
      {"first id 0 (no object)", word(0, 0), "it does not begin like a data file"},
      {"first id of a point", word(0, 630), "it does not begin like a data file"},
      {"first id 51", word(0, 51), "it does not begin like a data file"},
      {"cut in the header", cut(7), kEarly},
      {"header only", cut(8), kEarly},
      {"cut in the first id", cut(9), kEarly},
      {"cut in point 0", cut(15), kEarly},
      {"cut in point 2", cut(49), kEarly},
      {"cut before the snapshot id", cut(50), kEarly},
      {"cut in the snapshot", cut(1671), kEarly},
      {"count 0", word(2, 0), kHeader},
      {"count -1", word(2, -1), kHeader},
      {"count above the capacity", word(4, 3), kHeader},
      {"negative capacity", word(4, -16350), kHeader},
      {"count larger than the file", word(2, 5), "it holds fewer points than its header says"},
      {"count smaller than the file", word(2, 3), "it holds more points than its header says"},
      {"count 1 for a file with points", word(2, 1), "it holds more points than its header says"},
      {"no-object id among the points", word(8, 0), "point 1 of 3 is damaged"},
      {"unknown id among the points", word(22, 629), "point 2 of 3 is damaged"},
      {"snapshot before the last item", word(22, 631), "it holds fewer points than its header says"},
      {"last item a point", word(50, 630), "it holds more points than its header says"},
      {"last item unknown", word(50, 632), "the method stored with the points is missing"},
  };
  const auto good = EncodeDataFile(ThreePoints(), DefaultMethodRecord());
  LoadedData sentinel;
  sentinel.points = {DataPoint::Make(7, 7)};
  sentinel.capacity = 77;
  sentinel.growthStep = 3;
  sentinel.method = MethodWithLeftovers();
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    auto bytes = good;
    d.apply(bytes);
    LoadedData out = sentinel;
    std::string reason;
    EXPECT_FALSE(DecodeDataFile(bytes, out, reason));
    EXPECT_EQ(reason, d.reason);
    EXPECT_EQ(out.points, sentinel.points);
    EXPECT_EQ(out.capacity, 77);
    EXPECT_EQ(out.method, sentinel.method);
  }
}

// The file is one object: bytes after its method snapshot (padding, a stray point, more
// than the largest data file holds) are not read, and the file opens.
TEST(DataFile, BytesAfterTheRecordAreNotRead) {
  const auto good = EncodeDataFile(ThreePoints(), DefaultMethodRecord());
  struct Padding {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Padding paddings[] = {
      {"one zero byte", {0}},
      {"a point", std::vector<std::uint8_t>(good.begin() + 8, good.begin() + 22)},
      {"a block of 128 bytes", std::vector<std::uint8_t>(128, 0x1a)},
      {"more than any data file", std::vector<std::uint8_t>(kMaxDataFileBytes, 0xff)},
  };
  test::TempFolder dir;
  for (const Padding& p : paddings) {
    SCOPED_TRACE(p.name);
    auto bytes = good;
    bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
    LoadedData out;
    std::string reason;
    ASSERT_TRUE(DecodeDataFile(bytes, out, reason)) << reason;
    EXPECT_EQ(out.points, ThreePoints().points());
    EXPECT_EQ(out.method, DefaultMethodRecord());
    WriteAll(dir.path() / "padded.wvd", bytes);
    const ReadResult read = ReadDataFile(dir.path() / "padded.wvd");
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.data.points, ThreePoints().points());
  }
}

// Every prefix of a file is refused, read only within its own bytes (the prefix is
// copied to a buffer of its exact size so that a read past it shows in a sanitizer run).
TEST(DataFile, EveryPrefixIsRefused) {
  const auto good = EncodeDataFile(ThreePoints(), DefaultMethodRecord());
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<std::uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    LoadedData out;
    std::string reason;
    ASSERT_FALSE(DecodeDataFile(prefix, out, reason)) << n;
  }
}

// Only a known amount below 1624 bytes is a full disk; an amount that cannot be told is
// not known to be enough, but not too little either.
TEST(DataFile, FreeSpaceRule) {
  struct Case {
    std::optional<std::uintmax_t> freeBytes;
    bool lacks;
    bool fits;
  };
  const Case cases[] = {{std::nullopt, false, false}, {0, true, false}, {1623, true, false}, {1624, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeBytes ? std::to_string(*c.freeBytes) : "unknown");
    EXPECT_EQ(DataFileLacksFreeSpace(c.freeBytes), c.lacks);
    EXPECT_EQ(DataFileFitsFreeSpace(c.freeBytes), c.fits);
  }
}

TEST(DataFile, WriteAndReadBack) {
  test::TempFolder dir;
  const auto path = dir.path() / "run.wvd";
  const PointSeries series = ThreePoints();
  const MethodRecord method = MethodWithLeftovers();
  ASSERT_TRUE(WriteDataFile(path, series, method));
  EXPECT_EQ(ReadAll(path), EncodeDataFile(series, method));

  const ReadResult read = ReadDataFile(path);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.data.points, series.points());
  EXPECT_EQ(read.data.method, method);
}

// The threshold does not depend on the size of the series: 1624 bytes are enough even
// for a file of 1672. Too little writes nothing and keeps the file.
TEST(DataFile, FullDiskWritesNothing) {
  test::TempFolder dir;
  const auto path = dir.path() / "run.wvd";
  const std::vector<std::uint8_t> before = {1, 2, 3};
  WriteAll(path, before);
  const WriteResult r = WriteDataFile(path, ThreePoints(), DefaultMethodRecord(), 1623);
  EXPECT_EQ(r.outcome, WriteOutcome::FullDisk);
  EXPECT_EQ(r.error, "Only 1623 bytes free for " + path.string() + ".");
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(WriteDataFile(path, ThreePoints(), DefaultMethodRecord(), 1624));
  EXPECT_EQ(ReadAll(path).size(), 1672u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Free space that cannot be told is no full disk: the write goes on, and a folder that
// does not exist is reported as what it is. Where the folder is there, the file is written.
TEST(DataFile, UnknownFreeSpaceLeavesTheWriteToSay) {
  test::TempFolder dir;
  const auto missing = dir.path() / "missing";
  const WriteResult r = WriteDataFile(missing / "run.wvd", ThreePoints(), DefaultMethodRecord());
  EXPECT_EQ(r.outcome, WriteOutcome::Failed);
  EXPECT_EQ(r.error, "Cannot create a file in the folder " + missing.string() + ": No such file or directory");

  const auto path = dir.path() / "run.wvd";
  EXPECT_TRUE(WriteDataFile(path, ThreePoints(), DefaultMethodRecord(), std::nullopt));
  EXPECT_EQ(ReadAll(path), EncodeDataFile(ThreePoints(), DefaultMethodRecord()));
}

// Each refusal is one sentence that names the file as given and says what is wrong.
TEST(DataFile, ReadFailures) {
  test::TempFolder dir;
  auto cut = EncodeDataFile(ThreePoints(), DefaultMethodRecord());
  cut.pop_back();
  WriteAll(dir.path() / "cut.wvd", cut);
  WriteAll(dir.path() / "huge.wvd", std::vector<std::uint8_t>(kMaxDataFileBytes + 1));
  WriteAll(dir.path() / "text.wvd", {'M', 'a', 'r', 'v'});
  std::filesystem::create_directory(dir.path() / "folder.wvd");
  const auto locked = dir.path() / "locked.wvd";
  WriteAll(locked, EncodeDataFile(ThreePoints(), DefaultMethodRecord()));
  ::chmod(locked.c_str(), 0);

  struct Case {
    const char* name;
    bool damaged;
    const char* sentence;  // after the path
  };
  std::vector<Case> cases = {
      {"none.wvd", false, " could not be opened: No such file or directory."},
      {"folder.wvd", false, " could not be opened: it is a folder."},
      {"cut.wvd", true, " is not a data file of this program, or it is damaged: it ends too early."},
      {"huge.wvd", true, " is not a data file of this program, or it is damaged: it does not begin like a data file."},
      {"text.wvd", true, " is not a data file of this program, or it is damaged: it does not begin like a data file."},
  };
  if (::geteuid() != 0) cases.push_back({"locked.wvd", false, " could not be opened: Permission denied."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / c.name;
    const ReadResult r = ReadDataFile(path);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.damaged, c.damaged);
    EXPECT_EQ(ReadFailureMessage(path, r), path.string() + c.sentence);
    EXPECT_EQ(r.error, path.string() + c.sentence);
    // The window passes the name it shows.
    EXPECT_EQ(ReadFailureMessage(c.name, r), c.name + std::string(c.sentence));
  }
  WriteAll(dir.path() / "good.wvd", EncodeDataFile(ThreePoints(), DefaultMethodRecord()));
  const ReadResult good = ReadDataFile(dir.path() / "good.wvd");
  EXPECT_TRUE(good);
  EXPECT_EQ(ReadFailureMessage(dir.path() / "good.wvd", good), "");
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

using test::WriteAll;

// A series of n points whose values depend on seed.
PointSeries Numbered(int n, int seed) {
  PointSeries s;
  for (int i = 0; i < n; ++i) s.Append(DataPoint::Make(0.5 * i + seed, 0.001 * ((i * 37 + seed) % 101) - 0.05));
  return s;
}

// The doubles a series keeps beside its points are those of the points, however the
// series was filled: appended, reset, assigned, cleared.
TEST(PointSeries, TimesAndPotentialsAreThoseOfThePoints) {
  const auto matches = [](const PointSeries& s) {
    if (s.times().size() != s.size() || s.potentials().size() != s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s.times()[i] != s[i].t() || s.potentials()[i] != s[i].v()) return false;
    return true;
  };
  PointSeries s = Numbered(50, 3);
  EXPECT_TRUE(matches(s));
  const PointSeries other = Numbered(20, 8);
  s.Assign(other.points(), 40, 2);
  EXPECT_TRUE(matches(s));
  EXPECT_EQ(s.points(), other.points());
  EXPECT_EQ(s.capacity(), 40);
  EXPECT_EQ(s.growthStep(), 2);
  s.Reset(Numbered(7, 1).points(), 30, 0);
  EXPECT_TRUE(matches(s));
  EXPECT_EQ(s.size(), 7u);
  s.Clear();
  EXPECT_TRUE(matches(s));
  EXPECT_TRUE(s.Append(DataPoint::Make(1, -0.25)));
  EXPECT_TRUE(matches(s));
  EXPECT_EQ(s.potentials()[0], -0.25);
}

// The reader gives what ReadDataFile gives, file after file, in the same buffers: a file
// no larger than the one before moves none of them, also after a file it refused.
TEST(DataFileReader, ReadsFileAfterFileIntoTheSameBuffers) {
  test::TempFolder dir;
  const MethodRecord method = MethodWithLeftovers();
  const auto a = dir.path() / "a.wvd", b = dir.path() / "b.wvd", small = dir.path() / "small.wvd";
  const auto damaged = dir.path() / "damaged.wvd", missing = dir.path() / "missing.wvd";
  WriteAll(a, EncodeDataFile(Numbered(3000, 1), method));
  WriteAll(b, EncodeDataFile(Numbered(3000, 2), DefaultMethodRecord()));
  WriteAll(small, EncodeDataFile(Numbered(10, 3), method));
  auto cut = EncodeDataFile(Numbered(3000, 4), method);
  cut.resize(cut.size() - 1);
  WriteAll(damaged, cut);

  DataFileReader reader;
  const auto buffers = [&] {
    return std::vector<const void*>{reader.series().points().data(), reader.series().times().data(),
                                    reader.series().potentials().data()};
  };
  ASSERT_TRUE(reader.Read(a));
  const std::vector<const void*> first = buffers();
  const void* decoded = nullptr;
  for (const auto& path : {a, b, damaged, small, missing, b}) {
    SCOPED_TRACE(path.filename().string());
    const ReadResult expected = ReadDataFile(path);
    const ReadResult& read = reader.Read(path);
    EXPECT_EQ(read.ok, expected.ok);
    EXPECT_EQ(read.damaged, expected.damaged);
    EXPECT_EQ(read.error, expected.error);
    if (expected.ok) {
      EXPECT_EQ(reader.series().points(), expected.data.points);
      EXPECT_EQ(reader.series().capacity(), expected.data.capacity);
      EXPECT_EQ(reader.series().growthStep(), expected.data.growthStep);
      EXPECT_EQ(std::memcmp(&read.data.method, &expected.data.method, sizeof(MethodRecord)), 0);
      EXPECT_EQ(reader.series().times()[5], expected.data.points[5].t());
      if (decoded == nullptr) decoded = read.data.points.data();
      EXPECT_EQ(read.data.points.data(), decoded);
    } else {
      EXPECT_TRUE(reader.series().empty());
    }
    EXPECT_EQ(buffers(), first);
  }
}

}  // namespace
}  // namespace marvane
