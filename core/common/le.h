#pragma once
// Little-endian integers and fixed text fields stored as plain bytes, so that records
// made of them have no padding and are byte images of the stored layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/latin1.h"

namespace marvane {

template <typename T>
struct LittleEndian {
  std::array<std::uint8_t, sizeof(T)> bytes{};

  T get() const {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (U{bytes[i]} << (8 * i)));
    return static_cast<T>(u);
  }
  void set(T value) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  friend bool operator==(const LittleEndian&, const LittleEndian&) = default;
};

using Int16 = LittleEndian<std::int16_t>;
using UInt16 = LittleEndian<std::uint16_t>;
using UInt32 = LittleEndian<std::uint32_t>;

// A NUL-terminated string of single-byte Latin-1 characters in a field of N bytes (at
// most N - 1 characters). The program's texts are UTF-8: str() and set() convert, raw()
// and setRaw() are the stored bytes, for the file formats. Writing a text sets its
// characters and one terminator and leaves the bytes after the terminator as they were,
// so a field keeps whatever it last held beyond its text.
template <std::size_t N>
struct TextField {
  std::array<char, N> bytes{};

  static constexpr std::size_t kMaxLength = N - 1;

  // The stored bytes up to the terminator (Latin-1).
  std::string raw() const {
    const void* end = std::memchr(bytes.data(), 0, N);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) : N;
    return std::string(bytes.data(), length);
  }
  // The text, as UTF-8.
  std::string str() const { return Latin1ToUtf8(raw()); }

  // Stores a UTF-8 text as Latin-1, cut after kMaxLength characters (one stored byte
  // each, so a cut never splits a character). Returns false, with the field unchanged,
  // for text that is not valid UTF-8 or holds a character outside Latin-1.
  bool set(std::string_view utf8) {
    const std::optional<std::string> latin1 = Utf8ToLatin1(utf8);
    if (!latin1) return false;
    setRaw(*latin1);
    return true;
  }
  // Stores bytes as they are, cut after kMaxLength bytes.
  void setRaw(std::string_view latin1) {
    const std::size_t n = latin1.size() < kMaxLength ? latin1.size() : kMaxLength;
    std::memcpy(bytes.data(), latin1.data(), n);
    bytes[n] = '\0';
  }
  friend bool operator==(const TextField&, const TextField&) = default;
};

}  // namespace marvane
