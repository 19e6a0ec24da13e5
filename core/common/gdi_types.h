#pragma once
// The drawing records of the platform the program was first written for, as they are
// stored in the settings file: a colour, a font description and the pen styles.

#include <cstdint>

#include "common/le.h"

namespace marvane {

// 0x00BBGGRR
struct COLORREF {
  UInt32 value;
  static COLORREF Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    COLORREF c;
    c.value.set(std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16));
    return c;
  }
  std::uint8_t red() const { return static_cast<std::uint8_t>(value.get()); }
  std::uint8_t green() const { return static_cast<std::uint8_t>(value.get() >> 8); }
  std::uint8_t blue() const { return static_cast<std::uint8_t>(value.get() >> 16); }
  friend bool operator==(const COLORREF&, const COLORREF&) = default;
};
static_assert(sizeof(COLORREF) == 4);

// The 50-byte font record of 16-bit Windows.
struct LOGFONT {
  Int16 lfHeight;
  Int16 lfWidth;
  Int16 lfEscapement;
  Int16 lfOrientation;
  Int16 lfWeight;
  std::uint8_t lfItalic = 0;
  std::uint8_t lfUnderline = 0;
  std::uint8_t lfStrikeOut = 0;
  std::uint8_t lfCharSet = 0;
  std::uint8_t lfOutPrecision = 0;
  std::uint8_t lfClipPrecision = 0;
  std::uint8_t lfQuality = 0;
  std::uint8_t lfPitchAndFamily = 0;
  TextField<32> lfFaceName;
  friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};
static_assert(sizeof(LOGFONT) == 50);

// Pen styles of the grid as stored in markStyle.
enum PenStyle : std::int16_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };

}  // namespace marvane
