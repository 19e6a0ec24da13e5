// Any bytes given to the data file decoder: it must refuse them with a reason or accept
// them, and an accepted file must encode back to exactly its start (the bytes after the
// one object are not read). What the tool
// does with an accepted file (text export, summary) must not fail either, and the
// export's own formatter must agree with FixedText.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "data/data_file.h"
#include "data/data_summary.h"
#include "data/fixed_append.h"
#include "data/text_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marvane::LoadedData loaded;
  std::string reason;
  if (!marvane::DecodeDataFile(std::span<const std::uint8_t>(data, size), loaded, reason)) {
    if (reason.empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = marvane::EncodeDataFile(loaded);
  if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();

  marvane::MethodAxes axes = marvane::DefaultAxes();
  marvane::ParseMethodAxes(loaded.method, axes);
  const std::string text = marvane::ExportText(loaded.ToSeries(), loaded.method, axes.time, axes.potential);
  if (text.empty()) std::abort();
  if (marvane::DescribeDataFile(loaded).empty()) std::abort();

  // The export's fast formatter against FixedText, on the stored values as they are.
  const std::size_t checked = loaded.points.size() < 64 ? loaded.points.size() : 64;
  for (std::size_t i = 0; i < checked; ++i) {
    for (const double value : {loaded.points[i].t(), loaded.points[i].v()}) {
      for (int decimals = 0; decimals <= 5; ++decimals) {
        std::string fast;
        marvane::AppendFixedText(fast, value, 9, decimals);
        if (fast != marvane::FixedText(value, 9, decimals)) std::abort();
      }
    }
  }
  return 0;
}
