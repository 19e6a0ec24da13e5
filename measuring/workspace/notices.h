#pragma once
// The main window's standard messages: one table of texts, captions and box styles.

#include <cstdint>
#include <optional>
#include <string>

namespace marvane {

// Box styles and answers with the values of the platform the program was written for.
enum BoxStyle : std::uint16_t {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_ICONHAND = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_BUTTONS = 0x0F,
  MB_ICONS = 0xF0,
  MB_DEFBUTTONS = 0xF00,
};
enum BoxAnswer : std::int16_t { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows message boxes: QMessageBox in the program, scripted answers in tests. Closing a
// box with its close button answers IDCANCEL where the box has a Cancel button.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) = 0;
};

using NoticeCode = std::uint8_t;

// The numbers of the notices.
enum : NoticeCode {
  kNoticeSystemNotReady = 1,
  kNoticeSystemInUse = 2,
  kNoticeDataNotSaved = 3,
  kNoticeDiskFull = 4,
  kNoticeInvalidShift = 5,
  kNoticeInvalidElectrode = 6,
  kNoticeInvalidTime = 7,
  kNoticeInvalidPeriod = 8,
  kNoticeInvalidVoltage = 9,
  kNoticeInvalidDamping = 10,
  kNoticeInvalidValveData = 11,
  kNoticeDeviceSettingsWarning = 100,
};

struct Notice {
  NoticeCode code;
  const char* text;
  const char* caption;
  std::uint16_t style;
};

std::optional<Notice> FindNotice(NoticeCode code);

// Shows the notice of the table and returns the button pressed; 0 for a code without a row.
int ShowNotice(MessageBoxService& boxes, NoticeCode code);
// The same with addition after the notice's text (DecimalCommaNote's words).
int ShowNotice(MessageBoxService& boxes, NoticeCode code, const std::string& addition);

}  // namespace marvane
