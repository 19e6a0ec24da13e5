#include "device/device_settings_text.h"

#include "common/latin1.h"

namespace marvane {

namespace {

struct RawLine {
  std::string_view content;
  std::string_view end;  // "\r\n", "\n", "\r" or "" after the last line
};

// Lines ending at CR LF, LF or a lone CR. CR and LF are the same bytes in UTF-8 and
// Latin-1, so this serves the file's bytes and the edited text alike. A text that ends
// with a line break has no empty line after it.
std::vector<RawLine> SplitLines(std::string_view text) {
  std::vector<RawLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    const std::size_t endLength = text.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(start, stop - start), text.substr(stop, endLength)});
    start = stop + endLength;
  }
  return lines;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

DeviceSettingsText DecodeDeviceSettings(std::string_view bytes) {
  DeviceSettingsText file;
  file.encoding = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
  const std::vector<RawLine> raw = SplitLines(bytes);
  for (const RawLine& line : raw) {
    if (!line.end.empty()) {
      file.lineEnd = std::string(line.end);
      break;
    }
  }
  std::size_t used = 0;
  for (std::size_t i = 0; i < raw.size() && !file.cut; ++i) {
    std::string text = file.encoding == TextEncoding::Utf8 ? std::string(raw[i].content) : Latin1ToUtf8(raw[i].content);
    const std::size_t length = CharacterCount(text);
    const std::size_t room = kDeviceSettingsTextLimit - used;
    DeviceSettingsText::Line shown;
    if (length > room) {
      shown.text = std::string(Utf8Prefix(text, room));
      file.cut = true;
    } else {
      shown.text = std::move(text);
      // The break is shown only when both of its characters fit.
      if (!raw[i].end.empty()) {
        if (room - length >= 2)
          shown.end = std::string(raw[i].end);
        else
          file.cut = true;
      }
    }
    // Nothing shown of a line leaves no line: the shown text ends with the break before it.
    if (shown.text.empty() && shown.end.empty()) break;
    used += CharacterCount(shown.text) + (shown.end.empty() ? 0 : 2);
    file.shown += shown.text;
    if (!shown.end.empty()) file.shown += "\r\n";
    file.lines.push_back(std::move(shown));
  }
  return file;
}

std::size_t DeviceSettingsTextLength(std::string_view text) {
  std::size_t length = 0;
  for (const RawLine& line : SplitLines(text)) length += CharacterCount(line.content) + (line.end.empty() ? 0 : 2);
  return length;
}

EncodedSettings EncodeDeviceSettings(const DeviceSettingsText& file, std::string_view edited) {
  const std::vector<RawLine> lines = SplitLines(edited);
  const std::vector<DeviceSettingsText::Line>& before = file.lines;
  const auto same = [&](std::size_t edit, std::size_t old) {
    return lines[edit].content == before[old].text && lines[edit].end.empty() == before[old].end.empty();
  };
  // The lines left alone at the start and at the end keep their own line ends.
  std::size_t head = 0;
  while (head < lines.size() && head < before.size() && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < lines.size() - head && tail < before.size() - head &&
         same(lines.size() - 1 - tail, before.size() - 1 - tail))
    ++tail;

  EncodedSettings result;
  std::string bytes;
  bytes.reserve(edited.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const RawLine& line = lines[i];
    if (!IsValidUtf8(line.content)) {
      result.badLine = i + 1;
      return result;
    }
    if (file.encoding == TextEncoding::Latin1) {
      const std::optional<std::string> latin1 = Utf8ToLatin1(line.content);
      if (!latin1) {
        result.badLine = i + 1;
        return result;
      }
      bytes += *latin1;
    } else {
      bytes += line.content;
    }
    if (i < head)
      bytes += before[i].end;
    else if (i >= lines.size() - tail)
      bytes += before[before.size() - (lines.size() - i)].end;
    else if (!line.end.empty())
      bytes += file.lineEnd;
  }
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace marvane
