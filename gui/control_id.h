#pragma once
// The dialog templates name their widgets for what they hold; a control that the window
// logic addresses by number carries that number in the dynamic property "controlId".

#include <QVariant>
#include <QWidget>

namespace marvane {

inline constexpr char kControlIdProperty[] = "controlId";

// The child of class W whose "controlId" is id, or null when there is none.
template <typename W>
W* ControlById(const QWidget& parent, int id) {
  for (W* w : parent.findChildren<W*>()) {
    const QVariant v = w->property(kControlIdProperty);
    if (v.isValid() && v.toInt() == id) return w;
  }
  return nullptr;
}

}  // namespace marvane
