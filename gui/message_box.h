#pragma once
// The program's message boxes: the core's box styles and answers (workspace/notices.h) on
// QMessageBox.

#include <cstdint>
#include <string>

class QWidget;

namespace marvane {

// Shows text under caption with the buttons, icon and default button style asks for, and
// answers the button pressed; the close box counts as the escape button.
int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, std::uint16_t style);

}  // namespace marvane
