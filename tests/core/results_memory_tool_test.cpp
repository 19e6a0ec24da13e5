// The memory marvane-tool takes to write a sequence's results does not grow with the
// sequence's rows: the results document is written as it is made, one run at a time.
// The tool writes the results of 7 and of 150 full rows (16300 points each) already
// measured (--resume goes straight to them); its peak resident memory for 150 rows stays
// within 1.1 times that for 7. (Made whole in memory, 150 rows took ten times as much.)

#include "measured_sequence.h"
#include "sequence/sequence_results.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its quarantine keeps freed memory resident
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(ResultsMemory, TheToolsMemoryDoesNotGrowWithTheRows) {
  if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
  if (kAddressSanitizer) GTEST_SKIP() << "SKIPPED: AddressSanitizer keeps freed memory resident";
  test::TempFolder few;
  test::TempFolder many;
  test::MeasuredSequence(few.path(), 7);
  test::MeasuredSequence(many.path(), 150);
  const long fewKb = test::ResultsOfMeasuredSequence(few.path());
  const long manyKb = test::ResultsOfMeasuredSequence(many.path());
  ASSERT_GT(fewKb, 0);
  ASSERT_GT(manyKb, 0);
  EXPECT_GT(fs::file_size(many.path() / "out" / kResultsAnimlName), 150u * 2 * test::kFullRun * 8);
  EXPECT_LE(static_cast<double>(manyKb), 1.1 * static_cast<double>(fewKb))
      << "7 rows: " << fewKb << " kB, 150 rows: " << manyKb << " kB";
}

}  // namespace
}  // namespace marvane
