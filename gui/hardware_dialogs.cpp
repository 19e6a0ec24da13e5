#include "hardware_dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "qt_text.h"
#include "ui_CALIBRATION.h"
#include "ui_MODULES.h"

namespace marvane {

ModuleInfoDialog::ModuleInfoDialog(const ModuleInfoFields& fields, QWidget* parent) : QDialog(parent) {
  Ui::MODULES form;
  form.setupUi(this);
  const auto show = [](QLabel* description, QLabel* readiness, const ModuleInfoFields::Module& module) {
    description->setText(QtText(module.description));
    // The whole text where the twenty characters cut it.
    if (module.fullDescription != module.description) description->setToolTip(QtText(module.fullDescription));
    readiness->setText(QtText(module.readiness));
  };
  const std::array<std::pair<QLabel*, QLabel*>, 3> rows{{{form.meterDescriptionLabel, form.meterReadinessLabel},
                                                         {form.timerDescriptionLabel, form.timerReadinessLabel},
                                                         {form.valveDescriptionLabel, form.valveReadinessLabel}}};
  for (std::size_t i = 0; i < rows.size(); ++i) show(rows[i].first, rows[i].second, fields.modules[i]);
  // The sample changer's row only where the system has one; the OK button then moves down
  // by a row.
  const bool changer = fields.sampleChanger.has_value();
  for (QWidget* w :
       std::initializer_list<QWidget*>{form.changerLabel, form.changerDescriptionLabel, form.changerReadinessLabel})
    w->setVisible(changer);
  if (changer) {
    show(form.changerDescriptionLabel, form.changerReadinessLabel, *fields.sampleChanger);
    const int row = form.changerDescriptionLabel->y() - form.valveDescriptionLabel->y();
    form.ok->move(form.ok->x(), form.ok->y() + row);
    resize(width(), height() + row);
  }
  setFixedSize(size());
  connect(form.ok, &QPushButton::clicked, this, &QDialog::accept);
}

DeviceSettingsDialog::DeviceSettingsDialog(const DeviceSettingsFields& fields, QWidget* parent) : QDialog(parent) {
  Ui::CALIBRATION form;
  form.setupUi(this);
  setFixedSize(size());
  edit_ = form.deviceSettingsEdit;
  // The edit holds lines apart by LF; the core's text by CR LF.
  edit_->setPlainText(LinesFromCore(fields.text));
  form.cutNote->setText(QtText(fields.note));
  form.cutNote->setVisible(!fields.note.empty());
  connect(form.save, &QPushButton::clicked, this, &QDialog::accept);
  connect(form.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string DeviceSettingsDialog::text() const {
  // toPlainText() would turn no-break spaces into spaces; the raw text only separates its
  // paragraphs by U+2029.
  QString text = edit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return CoreText(text);
}

bool RunModuleInfoDialog(QWidget* parent, const ModuleInfoFields& fields) {
  ModuleInfoDialog dialog(fields, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool RunDeviceSettingsDialog(QWidget* parent, DeviceSettingsFields& fields) {
  DeviceSettingsDialog dialog(fields, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  fields.text = dialog.text();
  return true;
}

}  // namespace marvane
