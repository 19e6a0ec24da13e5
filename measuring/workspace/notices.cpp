#include "workspace/notices.h"

#include <array>

#include "data/data_file.h"

namespace marvane {

namespace {

constexpr std::array<Notice, 12> kNotices{{
    {kNoticeSystemNotReady, "System not ready", "Marvane", 0x30},
    {kNoticeSystemInUse, "System is used by other program", "Marvane", 0x10},
    {kNoticeDataNotSaved, "Data not saved. Save the file?", "Marvane", 0x33},
    {kNoticeDiskFull, kFullDiskText, "Marvane", 0x30},
    {kNoticeInvalidShift, "Invalid value of potential shift: a number with a unit, such as 5 mV", "Marvane", 0x30},
    {kNoticeInvalidElectrode, "Invalid electrode number", "Marvane", 0x30},
    {kNoticeInvalidTime, "Invalid value of time", "Marvane", 0x30},
    {kNoticeInvalidPeriod, "Invalid value of period", "Marvane", 0x30},
    {kNoticeInvalidVoltage, "Invalid value of voltage", "Marvane", 0x30},
    {kNoticeInvalidDamping, "Invalid value of damping", "Marvane", 0x30},
    {kNoticeInvalidValveData, "Invalid data in valve setup", "Marvane", 0x30},
    {kNoticeDeviceSettingsWarning, "Do not change this data!", "Hardware calibration", 0x11},
}};

}  // namespace

std::optional<Notice> FindNotice(NoticeCode code) {
  for (const Notice& n : kNotices)
    if (n.code == code) return n;
  return std::nullopt;
}

int ShowNotice(MessageBoxService& boxes, NoticeCode code) { return ShowNotice(boxes, code, ""); }

int ShowNotice(MessageBoxService& boxes, NoticeCode code, const std::string& addition) {
  const auto notice = FindNotice(code);
  if (!notice) return 0;
  return boxes.MessageBox(notice->text + addition, notice->caption, notice->style);
}

}  // namespace marvane
