// Any bytes given to the journal loader: it must refuse them with a reason or read them,
// and what it read must be exactly the whole records at the start of the bytes: encoded
// again they give back those bytes, in the same order, and a cut tail is said.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "journal/journal_files.h"
#include "journal/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marvane::JournalContents read;
  std::string reason;
  if (marvane::DecodeJournal(std::span<const std::uint8_t>(data, size), read, reason) != marvane::JournalDecode::Read) {
    if (reason.empty()) std::abort();
    return 0;
  }
  if (read.wholeBytes > size || read.tailCut != (read.wholeBytes < size)) std::abort();
  if (read.tailCut && read.tailReason.empty()) std::abort();
  const std::vector<std::uint8_t> again = marvane::EncodeJournal(read);
  if (again.size() != read.wholeBytes || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
  if (read.points.size() > static_cast<std::size_t>(marvane::PointCapacity)) std::abort();
  std::size_t before = 0;
  for (const marvane::JournalMark& mark : read.marks) {
    if (mark.pointsBefore < before || mark.pointsBefore > read.points.size()) std::abort();
    before = mark.pointsBefore;
  }
  // What a recovery takes: the points as a series, and the start as a text.
  marvane::PointSeries series;
  series.Reset(read.points, marvane::PointCapacity, 0);
  if (series.size() != read.points.size()) std::abort();
  if (marvane::JournalStartText(read.header.startMs).empty()) std::abort();
  return 0;
}
