#pragma once
// The stored 50-byte LOGFONT and Qt's QFont, both ways.
//
// On a page a LOGFONT's heights are device pixels: a positive lfHeight is the height of
// the character cell (ascent + descent), a negative one the height of the characters
// alone (the font's pixel size). The stored print font counts in hundredths of an inch
// (the printouts scale it by the printer's dots per inch / 100), which is what the font
// dialog shows as points. Escapement and orientation (rotated text) are not carried.

#include <QFont>

#include "common/gdi_types.h"

class QPaintDevice;

namespace marvane {

// The font of font on device, its heights taken as device pixels.
QFont FontForDevice(const LOGFONT& font, const QPaintDevice* device);

// The stored print font as a font in points, for the font dialog.
QFont FontOfPrintFont(const LOGFONT& stored);
// The font chosen in the font dialog as the stored print font: the height of its
// characters in hundredths of an inch (negative), weight, italic, underline, strike-out
// and face from font; character set, precisions, quality, pitch and family from base.
LOGFONT PrintFontOf(const QFont& font, const LOGFONT& base);

}  // namespace marvane
