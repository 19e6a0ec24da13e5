#pragma once
// "Insert method" and "Delete method": one edit each, OK and Cancel. They only collect
// the typed text; the method table's rules (config/method_table.h) do the rest.

#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace marvane {

class MethodTextDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { Insert, Delete };  // the templates METHOD_INSERT and METHOD_DELETE

  explicit MethodTextDialog(Kind kind, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The edit's text, at most 20 characters.
  std::string text() const;

 private:
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The name typed for the new method (it may be empty), or nothing after Cancel; the edit
// opens with initial (the text typed before, when the dialog comes back).
std::optional<std::string> RunInsertMethodDialog(QWidget* parent, const std::string& initial = {});
// The number typed, as text for DeleteMethod to read, or nothing after Cancel.
std::optional<std::string> RunDeleteMethodDialog(QWidget* parent, const std::string& initial = {});

}  // namespace marvane
