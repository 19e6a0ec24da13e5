/*
 * Puts a complaint into one line of text: position, key and value come first, each cut to its own
 * limit, and the reason gets the room that is left.
 */
#include "device/settings_complaint.h"

#include "device/device_library.h"

namespace marvane {

namespace {

std::string Cut(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The three dots count towards limit, so a key cut to 40 bytes keeps at most 37 of its own.
  std::size_t end = limit - 3;
  // Never inside a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

}  // namespace

std::string SettingsComplaintText(const SettingsComplaint& complaint) {
  std::string text;
  if (complaint.line > 0) text = "line " + std::to_string(complaint.line);
  if (!complaint.key.empty()) {
    text += (text.empty() ? "" : ", ") + Cut(complaint.key, 40);
    // A key such as "[section]" is shown without a value.
    if (complaint.key.front() != '[') text += " = " + Cut(complaint.value, 60);
  } else if (!complaint.value.empty()) {
    text += (text.empty() ? "\"" : ", \"") + Cut(complaint.value, 60) + "\"";
  }
  std::string tail;
  if (complaint.more > 0)
    tail = " (and " + std::to_string(complaint.more) + (complaint.more == 1 ? " more fault)" : " more faults)");
  // The 2 is for the ": " in front of the reason.
  const std::size_t room = kDeviceTextLimit - text.size() - tail.size() - 2;
  return text + (text.empty() ? "" : ": ") + Cut(complaint.reason, room) + tail;
}

}  // namespace marvane
