#include "message_box.h"

#include <QMessageBox>

#include "qt_text.h"
#include "workspace/notices.h"

namespace marvane {

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, std::uint16_t style) {
  QMessageBox box(parent);
  box.setWindowTitle(QtText(caption));
  box.setText(QtText(text));
  switch (style & MB_ICONS) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    default:
      break;
  }
  switch (style & MB_BUTTONS) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  // The default button: the first, or the second with MB_DEFBUTTON2.
  const auto ordered = [&] {
    // The platform's order of the buttons a box was given, as the style lists them.
    QList<QMessageBox::StandardButton> order;
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
      if (box.button(b)) order.push_back(b);
    return order;
  }();
  const int defaultIndex = (style & MB_DEFBUTTONS) == MB_DEFBUTTON2 ? 1 : 0;
  if (defaultIndex < ordered.size()) box.setDefaultButton(ordered[defaultIndex]);
  box.exec();
  // The close box counts as the escape button: Cancel where there is one, else No.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    default:
      if ((style & MB_BUTTONS) == MB_YESNO) return IDNO;
      return (style & MB_BUTTONS) == MB_OK ? IDOK : IDCANCEL;
  }
}

}  // namespace marvane
