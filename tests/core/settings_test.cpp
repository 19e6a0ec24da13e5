#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

std::string At(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(&b[offset]));
}

TEST(Settings, FirstStartBuildsDefaultsWithoutCreatingTheFile) {
  test::TempFolder dir;
  Settings s;
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Defaults);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "merkon.ini"));
  EXPECT_EQ(s.method, DefaultMethodRecord());
  for (const auto& r : s.image.table.records) EXPECT_EQ(r, s.method);
  EXPECT_EQ(s.image.table.methodNames[0].str(), "Standard");
  EXPECT_EQ(s.image.table.methodCount, 0);
  EXPECT_EQ(s.display.stopIfMaxTime, 1);
  EXPECT_EQ(s.display.usingValves, 1);
}

// The written defaults, checked byte by byte at the places the layout fixes.
TEST(Settings, DefaultFileBytes) {
  test::TempFolder dir;
  Settings s;
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Defaults);
  ASSERT_TRUE(WriteSettings(dir.path(), s));
  const auto b = ReadAll(dir.path() / "merkon.ini");
  ASSERT_EQ(b.size(), 16658u);
  for (int slot = 0; slot < 10; ++slot) {
    const std::size_t m = 1620u * slot;
    EXPECT_EQ(At(b, m + 0), "0");
    EXPECT_EQ(At(b, m + 21), "100 s");
    EXPECT_EQ(At(b, m + 42), "-100");
    EXPECT_EQ(At(b, m + 63), "300 mV");
    for (int i = 84; i < 92; ++i) EXPECT_EQ(b[m + i], 0) << i;  // shift 0, damping 0
    const std::uint8_t one[6] = {0x81, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&b[m + 92], one, 6), 0);
    for (int i = 98; i < 738; ++i) ASSERT_EQ(b[m + i], 0) << i;  // description
    const std::size_t v = m + 738;
    EXPECT_EQ(b[v + 0], 1);   // stopOpen[0]
    EXPECT_EQ(b[v + 16], 1);  // pauseOpen[0]
    EXPECT_EQ(At(b, v + 32), "0,5,5,20");
    EXPECT_EQ(At(b, v + 133), "5,5,20");
    EXPECT_EQ(At(b, v + 840), "30");
    EXPECT_EQ(At(b, v + 861), "3");
  }
  EXPECT_EQ(At(b, 16200), "Standard");
  for (std::size_t i = 16200 + 8; i < 16410; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[16410], 0);
  EXPECT_EQ(b[16411], 0);
  const std::vector<std::uint8_t> display_head = {1, 1, 2, 0, 10, 0, 255, 0, 0, 0, 128, 128, 128, 0, 255, 255, 255, 0};
  EXPECT_TRUE(std::equal(display_head.begin(), display_head.end(), b.begin() + 16412));
  for (int c = 0; c < 16; ++c) {
    const std::size_t o = 16412 + 18 + 4u * c;
    EXPECT_EQ(b[o] + b[o + 1] + b[o + 2], 3 * 255);
    EXPECT_EQ(b[o + 3], 0);
  }
  const std::size_t d = 16412;
  for (int i = 82; i < 150; ++i) EXPECT_EQ(b[d + i], 0);  // dataDirectory ""
  const std::pair<int, std::uint8_t> reals[] = {{150, 0x85}, {156, 0x85}, {162, 0x82},
                                                {168, 0x81}, {232, 0x84}, {238, 0x84}};
  for (auto [off, exp] : reals) EXPECT_EQ(b[d + off], exp) << off;
  EXPECT_EQ(b[d + 150 + 5], 0x00);  // 16 = 1.0 * 2^4
  EXPECT_EQ(b[d + 156 + 5], 0x40);  // 24 = 1.5 * 2^4
  EXPECT_EQ(b[d + 232 + 5], 0x20);  // 10 = 1.25 * 2^3
  const std::vector<std::uint8_t> font = {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 0};
  EXPECT_TRUE(std::equal(font.begin(), font.end(), b.begin() + d + 174));
  EXPECT_EQ(At(b, d + 192), "Times New Roman");
  for (int i = 224; i < 232; ++i) EXPECT_EQ(b[d + i], 0);
  EXPECT_EQ(b[d + 244], 980 & 0xFF);
  EXPECT_EQ(b[d + 245], 980 >> 8);
}

TEST(Settings, LoadThenWriteGivesBackEveryByte) {
  test::TempFolder dir;
  std::mt19937 rng(7);
  std::vector<std::uint8_t> image(16658);
  for (auto& x : image) x = static_cast<std::uint8_t>(rng());
  image[16410] = 4;  // methodCount
  image[16411] = 3;  // currentMethod
  // The values held to the dialogs' ranges are given values inside them: damping 50 and
  // period 2 s in the methods in use, 10 axis parts, heights by the maximum.
  for (std::size_t slot = 0; slot <= 4; ++slot) {
    const std::uint8_t fields[8] = {50, 0, 0x82, 0, 0, 0, 0, 0};
    std::memcpy(&image[slot * 1620 + 90], fields, 8);
  }
  image[16412 + 4] = 10;
  image[16412 + 5] = 0;
  image[16412 + 244] = 980 & 0xFF;
  image[16412 + 245] = 980 >> 8;
  WriteAll(dir.path() / "merkon.ini", image);

  Settings s;
  const LoadResult loaded = LoadSettings(dir.path(), s);
  ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
  EXPECT_EQ(loaded.replaced, std::vector<std::string>{});
  EXPECT_EQ(std::memcmp(&s.method, &image[3 * 1620], 1620), 0);  // working method from slot 3
  ASSERT_TRUE(WriteSettings(dir.path(), s));
  EXPECT_EQ(ReadAll(dir.path() / "merkon.ini"), image);
}

TEST(Settings, ChangedMethodAndSelectionSurviveARestart) {
  test::TempFolder dir;
  Settings s;
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Defaults);
  s.image.table.methodCount = 3;
  s.image.table.currentMethod = 3;
  s.method.timeMaxText.set("5 min");
  s.display.graphStyle.axisParts.set(7);
  ASSERT_TRUE(WriteSettings(dir.path(), s));

  Settings again;
  ASSERT_EQ(LoadSettings(dir.path(), again).outcome, LoadOutcome::Loaded);
  EXPECT_EQ(again.image.table.currentMethod, 3);
  EXPECT_EQ(again.method.timeMaxText.str(), "5 min");
  EXPECT_EQ(again.image.table.records[0].timeMaxText.str(), "100 s");
  EXPECT_EQ(again.display.graphStyle.axisParts.get(), 7);
  EXPECT_EQ(again.image, s.image);
}

TEST(Settings, UnusableFilesAreRefusedAndLeftAlone) {
  test::TempFolder dir;
  const auto path = dir.path() / "merkon.ini";
  std::vector<std::uint8_t> shortFile(16657, 0xAB);
  WriteAll(path, shortFile);
  Settings s;
  s.method.timeMinText.set("keep");
  LoadResult r = LoadSettings(dir.path(), s);
  EXPECT_EQ(r.outcome, LoadOutcome::Failed);
  EXPECT_NE(r.error.find(path.string()), std::string::npos);
  EXPECT_EQ(s.method.timeMinText.str(), "keep");
  EXPECT_EQ(ReadAll(path), shortFile);

  std::vector<std::uint8_t> badIndex(16658, 0);
  badIndex[16411] = 10;
  WriteAll(path, badIndex);
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Failed);

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder in its place cannot be read
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Failed);
}

// Any file of at least one record is used by its first record, however long it is; only
// that record is read.
TEST(Settings, LongerFilesUseTheirFirstRecord) {
  for (const std::uintmax_t size : {std::uintmax_t{16658 + 100}, (std::uintmax_t{64} << 20) + 1}) {
    SCOPED_TRACE(size);
    test::TempFolder dir;
    const auto path = dir.path() / "merkon.ini";
    auto image = std::vector<std::uint8_t>(16658, 0);
    std::memcpy(image.data(), "7 s", 4);
    WriteAll(path, image);
    std::filesystem::resize_file(path, size);  // the rest is a hole of zeros
    Settings s;
    const LoadResult r = LoadSettings(dir.path(), s);
    ASSERT_EQ(r.outcome, LoadOutcome::Loaded) << r.error;
    EXPECT_EQ(s.method.timeMinText.str(), "7 s");
  }
}

// Only "no such file" is a first start. A settings file that is there but cannot be
// checked or read ends the program with the reason, never with silent defaults.
TEST(Settings, ASettingsFileThatCannotBeReadIsAFailure) {
  test::TempFolder dir;
  const auto plainFile = dir.path() / "plain";
  WriteAll(plainFile, {1, 2, 3});
  const auto looping = dir.path() / "looping";
  std::filesystem::create_directory(looping);
  std::filesystem::create_symlink("merkon.ini", looping / "merkon.ini");
  const auto piped = dir.path() / "piped";
  std::filesystem::create_directory(piped);
  ASSERT_EQ(::mkfifo((piped / "merkon.ini").c_str(), 0600), 0);
  const auto closed = dir.path() / "closed";
  std::filesystem::create_directory(closed);
  ::chmod(closed.c_str(), 0600);  // no search permission (root searches anyway)

  struct Case {
    std::filesystem::path folder;
    const char* reason;
  };
  std::vector<Case> cases = {{plainFile, "Not a directory"},
                             {looping, "Too many levels of symbolic links"},
                             {piped, "it is not a regular file"}};
  if (::geteuid() != 0) cases.push_back({closed, "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const int status = test::RunInChild([&] {
      Settings s;
      s.method.timeMinText.set("keep");
      const LoadResult r = LoadSettings(c.folder, s);
      const std::string expected =
          "The settings file " + (c.folder / "merkon.ini").string() + " cannot be read: " + c.reason + ".";
      return r.outcome == LoadOutcome::Failed && r.error == expected && s.method.timeMinText.str() == "keep" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
  }
  ::chmod(closed.c_str(), 0700);
}

// Failed writes, made so that they fail for root too: a file-size limit stops the write
// part-way, and a folder stands where the file should go. The old file stays whole, the
// reason is given, and no temporary file is left.
TEST(Settings, FailedWriteKeepsTheOldFileWhole) {
  test::TempFolder dir;
  Settings s;
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Defaults);
  ASSERT_TRUE(WriteSettings(dir.path(), s));
  const auto path = dir.path() / "merkon.ini";
  const auto before = ReadAll(path);
  s.method.timeMaxText.set("9 s");
  const int status = test::RunInChild([&] {
    test::LimitFileSize(4096);  // a quarter of the record
    const FileResult r = WriteSettings(dir.path(), s);
    return !r && r.error == "Cannot write " + path.string() + ": File too large" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(path), before);

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  const FileResult r = WriteSettings(dir.path(), s);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "Cannot write " + path.string() + ": it is a folder");
  EXPECT_TRUE(std::filesystem::is_empty(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A settings file named in another case (copied from an older system) is read, and
// written back under its own name: no second file appears.
TEST(Settings, ASettingsFileInAnotherCaseIsReadAndWrittenBack) {
  for (const char* name : {"MERKON.INI", "Merkon.Ini"}) {
    SCOPED_TRACE(name);
    test::TempFolder dir;
    Settings first;
    EXPECT_EQ(LoadSettings(dir.path(), first).outcome, LoadOutcome::Defaults);
    first.method.timeMaxText.set("7 min");
    ASSERT_TRUE(WriteSettings(dir.path(), first));
    std::filesystem::rename(dir.path() / "merkon.ini", dir.path() / name);

    Settings s;
    const LoadResult r = LoadSettings(dir.path(), s);
    ASSERT_EQ(r.outcome, LoadOutcome::Loaded) << r.error;
    EXPECT_EQ(r.path, dir.path() / name);
    EXPECT_EQ(s.method.timeMaxText.str(), "7 min");
    EXPECT_FALSE(SettingsDifferFromFile(dir.path(), s));
    s.method.timeMaxText.set("8 min");
    EXPECT_TRUE(SettingsDifferFromFile(dir.path(), s));
    ASSERT_TRUE(WriteSettings(dir.path(), s));
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{name});
    Settings again;
    EXPECT_EQ(LoadSettings(dir.path(), again).outcome, LoadOutcome::Loaded);
    EXPECT_EQ(again.method.timeMaxText.str(), "8 min");
  }
}

// The working settings are compared with the file as a write would leave it; a missing
// file holds the defaults.
TEST(Settings, SettingsDifferFromTheFileOnlyWhenAWriteWouldChangeIt) {
  test::TempFolder dir;
  Settings s;
  EXPECT_EQ(LoadSettings(dir.path(), s).outcome, LoadOutcome::Defaults);
  EXPECT_FALSE(SettingsDifferFromFile(dir.path(), s));
  s.display.graphStyle.axisParts.set(7);
  EXPECT_TRUE(SettingsDifferFromFile(dir.path(), s));
  ASSERT_TRUE(WriteSettings(dir.path(), s));
  EXPECT_FALSE(SettingsDifferFromFile(dir.path(), s));
  s.method.damping.set(20);  // the working method, not yet in its slot
  EXPECT_TRUE(SettingsDifferFromFile(dir.path(), s));
  WriteAll(dir.path() / "merkon.ini", {1, 2, 3});  // a file that cannot be used
  s.method.damping.set(0);
  EXPECT_TRUE(SettingsDifferFromFile(dir.path(), s));
}

// A value outside what the dialogs accept is told (method, field, value) and takes its
// default; the other values of the file stay.
TEST(Settings, ValuesOutsideTheDialogsRangesTakeTheirDefaults) {
  struct Case {
    const char* name;
    std::function<void(SettingsFile&)> damage;
    std::string told;
  };
  const auto period = [](int slot, double value) {
    return [slot, value](SettingsFile& f) {
      f.table.records[static_cast<std::size_t>(slot)].period = Real48::Saturating(value);
    };
  };
  const auto damping = [](int slot, std::int16_t value) {
    return [slot, value](SettingsFile& f) { f.table.records[static_cast<std::size_t>(slot)].damping.set(value); };
  };
  const Case cases[] = {
      {"period 0", period(0, 0),
       "Method 0 (Standard): the period 0 s lies outside 0.05 to 100 s; the default, 1 s, is used."},
      {"negative period", period(2, -5),
       "Method 2 (Flow): the period -5 s lies outside 0.05 to 100 s; the default, 1 s, is used."},
      {"huge period", period(0, 1e6),
       "Method 0 (Standard): the period 1000000 s lies outside 0.05 to 100 s; the default, 1 s, is used."},
      {"period just short", period(0, 0.049),
       "Method 0 (Standard): the period 0.049 s lies outside 0.05 to 100 s; the default, 1 s, is used."},
      {"damping 32767", damping(2, 32767),
       "Method 2 (Flow): the damping 32767 % lies outside 0 to 100 %; the default, 0 %, is used."},
      {"damping -1", damping(0, -1),
       "Method 0 (Standard): the damping -1 % lies outside 0 to 100 %; the default, 0 %, is used."},
      {"axis parts 1", [](SettingsFile& f) { f.display.graphStyle.axisParts.set(1); },
       "Graph setup: the number of axis parts 1 lies outside 2 to 255; the default, 10, is used."},
      {"height method 0", [](SettingsFile& f) { f.display.peakHeightMethod.set(0); },
       "Report: the peak height method 0 lies outside 980 (maximum) and 981 (calculated); the default, 980, is used."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    SettingsFile file = DefaultSettingsFile();
    file.table.methodCount = 2;
    file.table.currentMethod = 2;
    file.table.methodNames[2].set("Flow");
    file.table.records[2].timeMaxText.set("5 min");
    file.table.records[2].damping.set(40);
    file.table.records[2].period = Real48::Saturating(0.5);
    c.damage(file);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&file);
    WriteAll(dir.path() / "merkon.ini", std::vector<std::uint8_t>(bytes, bytes + sizeof file));
    Settings s;
    const LoadResult r = LoadSettings(dir.path(), s);
    ASSERT_EQ(r.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(r.replaced, std::vector<std::string>{c.told});
    EXPECT_EQ(s.method.timeMaxText.str(), "5 min");
    for (const MethodRecord& m : {s.image.table.records[0], s.image.table.records[2], s.method}) {
      EXPECT_GE(m.period.ToDouble(), 0.05);
      EXPECT_LE(m.period.ToDouble(), 100);
      EXPECT_GE(m.damping.get(), 0);
      EXPECT_LE(m.damping.get(), 100);
    }
    EXPECT_GE(s.display.graphStyle.axisParts.get(), 2);
  }
  // Unused slots are not methods and are not told about.
  SettingsFile file = DefaultSettingsFile();
  file.table.records[5].damping.set(999);
  test::TempFolder dir;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&file);
  WriteAll(dir.path() / "merkon.ini", std::vector<std::uint8_t>(bytes, bytes + sizeof file));
  Settings s;
  EXPECT_TRUE(LoadSettings(dir.path(), s).replaced.empty());
}

// A damaged file is kept beside itself under a free name, moved there whole.
TEST(Settings, ADamagedFileIsSetAsideUnderAFreeName) {
  test::TempFolder dir;
  const auto path = dir.path() / "merkon.ini";
  const std::vector<std::uint8_t> damaged(100, 7);
  WriteAll(path, damaged);
  Settings s;
  const LoadResult r = LoadSettings(dir.path(), s);
  ASSERT_EQ(r.outcome, LoadOutcome::Failed);
  EXPECT_TRUE(r.damaged);
  EXPECT_EQ(r.path, path);
  EXPECT_EQ(SetAsideName(path), dir.path() / "merkon.ini.damaged");
  WriteAll(dir.path() / "merkon.ini.damaged", {1});
  WriteAll(dir.path() / "merkon.ini.damaged-2", {2});
  const auto keptAs = SetAsideName(path);
  EXPECT_EQ(keptAs, dir.path() / "merkon.ini.damaged-3");
  ASSERT_TRUE(SetAsideSettingsFile(path, keptAs));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ReadAll(keptAs), damaged);
  EXPECT_EQ(ReadAll(dir.path() / "merkon.ini.damaged"), std::vector<std::uint8_t>{1});
  // Never over a file that took the name meanwhile.
  WriteAll(path, damaged);
  const FileResult taken = SetAsideSettingsFile(path, keptAs);
  EXPECT_FALSE(taken);
  EXPECT_EQ(ReadAll(path), damaged);
  // A file that cannot be read at all is not damaged: it is not offered to be replaced.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_FALSE(LoadSettings(dir.path(), s).damaged);
}

TEST(Settings, DampingFactors) {
  MethodRecord m = DefaultMethodRecord();
  m.damping.set(50);
  DampingFactors f = SetDampingFactors(m);
  EXPECT_EQ(f.dampingFactor, 0.5);
  EXPECT_EQ(f.dampingComplement, 0.5);
  m.damping.set(0);
  f = SetDampingFactors(m);
  EXPECT_EQ(f.dampingFactor, 0.0);
  EXPECT_EQ(f.dampingComplement, 1.0);
}

}  // namespace
}  // namespace marvane
