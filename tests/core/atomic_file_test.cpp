#include "common/atomic_file.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace marvane
