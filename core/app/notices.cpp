/*
 * Finds a message box's text, caption and style by number in a fixed table and shows it through
 * the caller's MessageBoxService.
 */
#include "app/notices.h"

#include <array>

namespace marvane {

namespace {

// A new row needs the array size raised too. Codes may have gaps, as from 11 to 100, because
// lookup compares codes and does not index.
constexpr std::array<Notice, 12> kNotices{{
    {1, "System not ready", "Marvane", 0x30},
    {2, "System is used by other program", "Marvane", 0x10},
    {3, "Data not saved. Save the file?", "Marvane", 0x33},
    {4, "Cannot write. Full disk.", "Marvane", 0x30},
    {5, "Invalid value of current", "Marvane", 0x30},
    {6, "Invalid electrode number", "Marvane", 0x30},
    {7, "Invalid value of time", "Marvane", 0x30},
    {8, "Invalid value of period", "Marvane", 0x30},
    {9, "Invalid value of voltage", "Marvane", 0x30},
    {10, "Invalid value of damping", "Marvane", 0x30},
    {11, "Invalid data in valve setup", "Marvane", 0x30},
    {100, "Do not change this data!", "Hardware calibration", 0x11},
}};

}  // namespace

std::optional<Notice> FindNotice(NoticeCode code) {
  for (const Notice& n : kNotices)
    if (n.code == code) return n;
  return std::nullopt;
}

// An unlisted code shows nothing and gives 0; otherwise the box's own result is passed on.
int ShowNotice(MessageBoxService& boxes, NoticeCode code) {
  const auto notice = FindNotice(code);
  if (!notice) return 0;
  return boxes.MessageBox(notice->text, notice->caption, notice->style);
}

}  // namespace marvane
