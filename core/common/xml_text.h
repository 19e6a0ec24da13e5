#pragma once
// Text as it stands in the XML the program writes (the AnIML results and the records
// signed in them), UTF-8 throughout.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marvane {

// Character data or an attribute value: the five markup characters as entities, the
// control characters XML 1.0 cannot hold (all below 0x20 but tab, line feed and carriage
// return) as spaces.
std::string XmlText(std::string_view text);
// An attribute of a token type that must not be empty (a name): XmlText with tabs and
// line ends as spaces, and "-" for an empty text.
std::string XmlToken(std::string_view text);

// The base64 text of bytes (RFC 4648, with "=" padding, no line breaks), as XML Schema's
// base64Binary takes it.
std::string Base64Text(std::span<const std::uint8_t> bytes);
// Appends it to out, for a long series written without a second copy.
void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace marvane
