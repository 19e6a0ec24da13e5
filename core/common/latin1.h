#pragma once
// Every std::string in the core's interfaces is UTF-8. The fixed text fields of the
// stored records hold single-byte Latin-1 characters (ISO 8859-1, the first 256 code
// points), so that the files stay what they always were. These convert between the two.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marvane {

// The UTF-8 text of Latin-1 bytes; every byte is one character.
std::string Latin1ToUtf8(std::string_view latin1);

// The Latin-1 bytes of a UTF-8 text, one per character; nullopt for text that is not
// valid UTF-8 or holds a character outside Latin-1 (above U+00FF).
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

// The first character of a UTF-8 text that Latin-1 cannot hold (above U+00FF), as UTF-8,
// or the first byte that is not well-formed UTF-8, as "\xNN"; nullopt when all can be
// held.
std::optional<std::string> FirstCharacterOutsideLatin1(std::string_view utf8);

// True for well-formed UTF-8: no stray continuation bytes, no cut or overlong sequences,
// no surrogates, nothing above U+10FFFF.
// The length of the well-formed UTF-8 sequence text starts with, 0 when it starts with none
// (overlong forms, surrogates and values above U+10FFFF are not well formed).
std::size_t Utf8SequenceLength(std::string_view text);
bool IsValidUtf8(std::string_view bytes);

// Bytes of unknown encoding (a text file, a text from the device library) as UTF-8: the
// bytes themselves when they are valid UTF-8, else read as Latin-1. Either way no byte is
// lost, and the bytes can be had back.
std::string TextOfBytes(std::string_view bytes);

// The first count characters (code points) of a UTF-8 text, or all of a shorter one.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t count);

}  // namespace marvane
