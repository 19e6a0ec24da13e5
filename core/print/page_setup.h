#pragma once
// The page settings of DisplaySettings - frame size and margins in centimetres, the font
// of printed text and the two colours of the graph printout - and what they give on a
// device: the frame in device pixels and the printer font.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/gdi_types.h"
#include "common/real48.h"
#include "config/settings.h"
#include "draw/canvas.h"

namespace marvane {

// The 82 consecutive bytes of DisplaySettings that the page setup dialog edits.
struct PageSettings {
  Real48 frameWidth;   // cm
  Real48 frameHeight;  // cm
  Real48 leftMargin;   // cm, from the left edge of the printable area
  Real48 topMargin;    // cm, from the top edge of the printable area
  LOGFONT printFont;
  COLORREF printTextColor;
  COLORREF printLineColor;
  friend bool operator==(const PageSettings&, const PageSettings&) = default;
};
static_assert(sizeof(PageSettings) == 82);

PageSettings PageSettingsOf(const DisplaySettings& display);
void StorePageSettings(DisplaySettings& display, const PageSettings& page);

// Page coordinates are kept within the range of 16-bit device coordinates, which the
// pages were laid out for; a frame of any size thus stays drawable.
inline constexpr std::int32_t kPageCoordinateLimit = 32000;

// The frame of a printed page in device pixels, L, T, R, B: the margins and the frame
// size times the pixels per centimetre (dots per inch / 2.54 as a Real48), each rounded
// to the nearest pixel, halves to even.
Rect PageFrame(const PageSettings& page, std::int32_t pixelsPerInchX, std::int32_t pixelsPerInchY);

// The stored font with its height scaled to the device: Round(dpi * 0.01 * height), so a
// stored height counts in hundredths of an inch. Every other field stays.
LOGFONT PrinterFont(const LOGFONT& stored, std::int32_t pixelsPerInchY);

// The text an edit of the dialog shows for a length: one decimal.
std::string PageLengthText(const Real48& value);

// What page setup says when the frame with its margins does not fit in the printable
// area of the paper (in cm; the margins count from its top-left corner): the printout
// would be cut off at the paper's edge. Empty when it fits.
std::string FrameBeyondPaperText(const PageSettings& page, double printableWidth, double printableHeight);
inline constexpr const char* kPageSetupCaption = "Page setup";

// OK of the page setup dialog with the four edits' texts (only their first 20
// characters count). Width and height take a number of at least 1; anything else keeps
// the old value. The margins take any number, and 0 for a text that is not a number.
void TakePageEdits(PageSettings& page, std::string_view width, std::string_view height, std::string_view left,
                   std::string_view top);

}  // namespace marvane
