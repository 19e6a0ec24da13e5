#include "common/latin1.h"

namespace marvane {

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() * 2);
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out += utf8[i];
      continue;
    }
    // U+0080 .. U+00FF are the two-byte sequences C2 80 .. C3 BF. Every other lead or
    // continuation byte is either invalid (C0 and C1 only begin overlong forms) or
    // begins a character beyond Latin-1; both are refused.
    if (byte != 0xC2 && byte != 0xC3) return std::nullopt;
    if (i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    out += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
    ++i;
  }
  return out;
}

}  // namespace marvane
