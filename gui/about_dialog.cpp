/*
 * Builds the ABOUT box; its generated form object is local because the dialog owns the widgets.
 */
#include "about_dialog.h"

#include "ui_ABOUT.h"

namespace marvane {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  Ui::ABOUT ui;
  ui.setupUi(this);
  ui.version->setText(QStringLiteral("Version " MARVANE_VERSION));
  ui.icon->setPixmap(QPixmap(":/icons/ICON_2.xpm").scaled(48, 48));
}

}  // namespace marvane
