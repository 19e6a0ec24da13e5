/*
 * Turns page settings held in centimetres into device pixels and checks them against the paper,
 * and moves them between DisplaySettings and the setup dialog's texts. TakePageEdits changes a
 * PageSettings in place from the texts, and StorePageSettings writes such a copy back. PageFrame
 * and PrinterFont scale by the device's dots per inch and leave what is stored unchanged.
 */
#include "print/page_setup.h"

#include <algorithm>
#include <cmath>

#include "units/value_text.h"

namespace marvane {

namespace {

constexpr std::size_t kEditMax = 20;

std::int32_t PageCoordinate(double value) {
  return std::clamp(RoundHalfEven(value), -kPageCoordinateLimit, kPageCoordinateLimit);
}

std::string_view EditText(std::string_view text) { return text.substr(0, std::min(text.size(), kEditMax)); }

}  // namespace

// The initialiser is positional, so its order must follow the fields of PageSettings; the four
// lengths share one type, and a swap among them would still compile.
PageSettings PageSettingsOf(const DisplaySettings& d) {
  return PageSettings{d.frameWidth, d.frameHeight,    d.leftMargin,    d.topMargin,
                      d.printFont,  d.printTextColor, d.printLineColor};
}

void StorePageSettings(DisplaySettings& d, const PageSettings& p) {
  d.frameWidth = p.frameWidth;
  d.frameHeight = p.frameHeight;
  d.leftMargin = p.leftMargin;
  d.topMargin = p.topMargin;
  d.printFont = p.printFont;
  d.printTextColor = p.printTextColor;
  d.printLineColor = p.printLineColor;
}

// Right and bottom are rounded from margin plus size, not from the rounded left and top, so
// rounding errors do not add up. At 300 dpi a margin of 3 cm and a width of 3 cm give left 354 and
// right 709, where adding two rounded lengths would give 708.
Rect PageFrame(const PageSettings& page, std::int32_t pixelsPerInchX, std::int32_t pixelsPerInchY) {
  const double px = RoundToReal48(pixelsPerInchX / 2.54);
  const double py = RoundToReal48(pixelsPerInchY / 2.54);
  const double left = page.leftMargin.ToDouble(), top = page.topMargin.ToDouble();
  return Rect{PageCoordinate(left * px), PageCoordinate(top * py),
              PageCoordinate((left + page.frameWidth.ToDouble()) * px),
              PageCoordinate((top + page.frameHeight.ToDouble()) * py)};
}

// The sign of the stored height survives the scaling: -12 at 600 dpi becomes -72. Clamping comes
// before the cast, as a larger height would wrap in 16 bits.
LOGFONT PrinterFont(const LOGFONT& stored, std::int32_t pixelsPerInchY) {
  LOGFONT font = stored;
  const std::int32_t height = RoundHalfEven(pixelsPerInchY * 0.01 * stored.lfHeight.get());
  font.lfHeight.set(static_cast<std::int16_t>(std::clamp(height, -32767, 32767)));
  return font;
}

std::string PageLengthText(const Real48& value) { return FixedText(value.ToDouble(), 0, 1); }

std::string FrameBeyondPaperText(const PageSettings& page, double printableWidth, double printableHeight) {
  const double left = page.leftMargin.ToDouble(), top = page.topMargin.ToDouble();
  const double right = left + page.frameWidth.ToDouble(), bottom = top + page.frameHeight.ToDouble();
  // A hundredth of a millimetre of slack for the paper sizes' own rounding.
  constexpr double kSlack = 0.001;
  // The margins are tested as well as the far edges, since a negative margin can bring right and
  // bottom back within the paper. When both kinds of fault are present, the text names the margin.
  if (left >= -kSlack && top >= -kSlack && right <= printableWidth + kSlack && bottom <= printableHeight + kSlack)
    return {};
  const std::string area = FixedText(printableWidth, 0, 1) + " x " + FixedText(printableHeight, 0, 1) + " cm";
  const std::string what =
      left < -kSlack || top < -kSlack
          ? "The frame starts outside the printable area of the paper (" + area + "): a margin is below 0."
          : "The frame with its margins, " + FixedText(right, 0, 1) + " x " + FixedText(bottom, 0, 1) +
                " cm, is larger than the printable area of the paper, " + area + ".";
  return what + " The printout will be cut off at the paper's edge.\n\nKeep these settings?";
}

void TakePageEdits(PageSettings& page, std::string_view width, std::string_view height, std::string_view left,
                   std::string_view top) {
  const auto size = [](std::string_view text, Real48& field) {
    double value = 0;
    // "0.5" or "abc" leaves the field as it was.
    if (ParseNumber(EditText(text), value) && value >= 1.0) field = Real48::Saturating(value);
  };
  const auto margin = [](std::string_view text, Real48& field) {
    double value = 0;
    ParseNumber(EditText(text), value);  // leaves 0 for a text that is not a number
    field = Real48::Saturating(value);
  };
  size(width, page.frameWidth);
  size(height, page.frameHeight);
  margin(left, page.leftMargin);
  margin(top, page.topMargin);
}

}  // namespace marvane
