#pragma once
// Little-endian integers and fixed text fields stored as plain bytes, so that records
// made of them have no padding and are byte images of the stored layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// A NUL-terminated byte string in a field of N bytes (at most N - 1 characters).
// Writing a text sets its characters and one terminator and leaves the bytes after the
// terminator as they were, so a field keeps whatever it last held beyond its text.
template <std::size_t N>
struct TextField {
  std::array<char, N> bytes{};

  static constexpr std::size_t kMaxLength = N - 1;

  std::string str() const {
    const void* end = std::memchr(bytes.data(), 0, N);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) : N;
    return std::string(bytes.data(), length);
  }
  // Copies at most N - 1 characters of text; returns false when text was cut.
  bool set(std::string_view text) {
    const std::size_t n = text.size() < kMaxLength ? text.size() : kMaxLength;
    std::memcpy(bytes.data(), text.data(), n);
    bytes[n] = '\0';
    return n == text.size();
  }
  friend bool operator==(const TextField&, const TextField&) = default;
};

}  // namespace marvane
