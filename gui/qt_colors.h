#pragma once
// The stored colours (COLORREF, 0x00BBGGRR) and Qt's QColor, both ways.

#include <QColor>
#include <cstdint>

#include "common/gdi_types.h"

namespace marvane {

inline QColor ToQColor(COLORREF c) { return QColor(c.red(), c.green(), c.blue()); }

inline COLORREF ToColorRef(const QColor& c) {
  return COLORREF::Rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                       static_cast<std::uint8_t>(c.blue()));
}

}  // namespace marvane
