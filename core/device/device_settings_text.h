#pragma once
// The device library's settings file "rtqdev.ini" as Hardware calibration shows and
// saves it. The file is bytes that belong to the library; this program only shows them as
// text and writes the operator's edit back, disturbing nothing the operator left alone.
//
// Showing: the file is read as UTF-8 when all of it is valid UTF-8, else as Latin-1 (one
// character a byte); both are lossless. Lines end at CR LF, LF or a lone CR. The text shown
// joins the lines with CR LF, as the dialog's buffer always held them; a last line without
// a line end is shown without one. At most kDeviceSettingsTextLimit characters are shown,
// each line break counting as the two characters CR LF; a longer file is cut there (never
// inside a line break) and said to be cut.
//
// Saving: the text is stored in the encoding the file was read with. The lines before the
// first changed line and after the last changed line keep the line ends they had in the
// file; every other line break is written as the file's own line end (that of its first
// line, CR LF for a file without one). A text the operator did not change is thus written
// back byte for byte, and the edit of a file with mixed line ends changes only the line
// ends of the lines edited.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_library.h"

namespace marvane {

// The characters of the dialog's buffer (2001 bytes with the terminator).
inline constexpr std::size_t kDeviceSettingsTextLimit = 2000;

enum class TextEncoding { Utf8, Latin1 };

struct DeviceSettingsText {
  struct Line {
    std::string text;  // UTF-8, without its line end
    std::string end;   // the line end as in the file: "\r\n", "\n", "\r" or "" for none shown
  };

  TextEncoding encoding = TextEncoding::Utf8;
  std::string lineEnd = "\r\n";  // for the line breaks of new and edited lines
  std::vector<Line> lines;       // the lines shown
  std::string shown;             // the lines joined by CR LF, UTF-8
  bool cut = false;              // the file holds more than is shown
};

DeviceSettingsText DecodeDeviceSettings(std::string_view bytes);

// The characters of a text as the dialog's buffer counts them: every line break (CR LF,
// LF or a lone CR) as two, every other character (code point) as one.
std::size_t DeviceSettingsTextLength(std::string_view text);

struct EncodedSettings {
  std::optional<std::string> bytes;  // nothing when the text cannot be stored
  std::size_t badLine = 0;           // then the first line (from 1) that cannot
};

// The bytes of the edited text (UTF-8, any line breaks) for the file that was decoded into
// file. Fails when the text is not valid UTF-8 or, for a Latin-1 file, holds a character
// Latin-1 has not.
EncodedSettings EncodeDeviceSettings(const DeviceSettingsText& file, std::string_view edited);

}  // namespace marvane
