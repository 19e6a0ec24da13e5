#pragma once
// "Report printing": the modeless dialog shown while a report prints, with a Cancel
// button and no close box. Every command that reaches it - Cancel, Enter, Esc, a request
// to close it - is handed to onCommand; the dialog stays open until its owner closes it.

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class PIABORT;
}

namespace marvane {

class AbortDialog : public QDialog {
  Q_OBJECT

 public:
  AbortDialog(std::function<void()> onCommand, QWidget* parent = nullptr);
  ~AbortDialog() override;

  // Puts the keyboard focus on Cancel, once the dialog is shown.
  void FocusCancel();
  void reject() override;
  void accept() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::PIABORT> ui_;
  std::function<void()> onCommand_;
};

}  // namespace marvane
