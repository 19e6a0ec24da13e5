#pragma once
// The "ABOUT" box: the program's name and version.

#include <QDialog>

namespace marvane {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace marvane
