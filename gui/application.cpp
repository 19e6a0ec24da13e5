#include "application.h"

#include <QGuiApplication>

namespace marvane {

void ConfigureApplication() {
  QGuiApplication::setApplicationName("MERKON");
  // An empty display name, set explicitly: left unset it would fall back to the name.
  QGuiApplication::setApplicationDisplayName(QString(""));
  // Lets the desktop match the window to its menu entry and icon (the Wayland app id).
  QGuiApplication::setDesktopFileName("org.marvane.Marvane");
}

}  // namespace marvane
