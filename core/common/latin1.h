#pragma once
// Every std::string in the core's interfaces is UTF-8. The fixed text fields of the
// stored records hold single-byte Latin-1 characters (ISO 8859-1, the first 256 code
// points), so that the files stay what they always were. These convert between the two.

#include <optional>
#include <string>
#include <string_view>

namespace marvane {

// The UTF-8 text of Latin-1 bytes; every byte is one character.
std::string Latin1ToUtf8(std::string_view latin1);

// The Latin-1 bytes of a UTF-8 text, one per character; nullopt for text that is not
// valid UTF-8 or holds a character outside Latin-1 (above U+00FF).
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

}  // namespace marvane
