#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace marvane {
namespace {

using test::ReadAll;
using test::WriteAll;

// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A name of 255 bytes is the longest the file system takes; the temporary file beside it
// must not need a longer one.
TEST(AtomicFile, NamesUpToTheSystemsLongestAreWritten) {
  test::TempFolder dir;
  for (const std::size_t length : {std::size_t{1}, std::size_t{247}, std::size_t{248}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const auto path = dir.path() / name;
    const FileResult first = WriteFileAtomically(path, "first");
    ASSERT_TRUE(first) << first.error;
    const FileResult second = WriteFileAtomically(path, "second");
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(ReadAll(path), Bytes("second"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(path);
  }
}

// What is not a regular file is refused at once, with a message that names it; a FIFO
// without a writer would otherwise keep open() waiting for ever.
TEST(AtomicFile, ReadsRefuseWhatIsNotARegularFile) {
  test::TempFolder dir;
  const auto fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto folder = dir.path() / "folder";
  std::filesystem::create_directory(folder);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  const Case cases[] = {
      {fifo, "it is not a regular file"}, {folder, "it is a folder"}, {"/dev/zero", "it is not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const bool whole : {true, false}) {
      const int status = test::RunInChild(
          [&] {
            std::vector<std::uint8_t> out;
            const FileResult r = whole ? ReadWholeFile(c.path, out) : ReadFileStart(c.path, out, 100);
            const bool good = !r && r.reason == c.reason &&
                              r.error == "cannot open " + c.path.string() + ": " + c.reason && out.empty();
            return good ? 0 : 1;
          },
          5);
      EXPECT_EQ(status, 0) << (whole ? "ReadWholeFile" : "ReadFileStart");
    }
  }
}

TEST(AtomicFile, ReadLimits) {
  test::TempFolder dir;
  const auto path = dir.path() / "f";
  WriteAll(path, Bytes("0123456789"));
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(ReadWholeFile(path, out, 10));
  EXPECT_EQ(out, Bytes("0123456789"));
  const FileResult tooLarge = ReadWholeFile(path, out, 9);
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.reason, "the file is too large");
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(ReadFileStart(path, out, 4));
  EXPECT_EQ(out, Bytes("0123"));
  EXPECT_TRUE(ReadFileStart(path, out, 20));
  EXPECT_EQ(out, Bytes("0123456789"));

  const FileResult missing = ReadFileStart(dir.path() / "none", out, 4);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.code, ENOENT);
  EXPECT_EQ(missing.error, "cannot open " + (dir.path() / "none").string() + ": No such file or directory");
}

}  // namespace
}  // namespace marvane
