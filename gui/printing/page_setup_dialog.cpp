/*
 * PageSetupDialog collects changes in copy_ and writes target_ only at the end of a successful
 * accept. Fonts and colours enter copy_ as soon as they are chosen, while the four lengths stay in
 * their edits until OK. ChooseFontAndColor is the usual font chooser: it adds a colour box to Qt's
 * font dialog and converts the result back to the stored form. A hook, when set, takes the place
 * of the matching chooser, paper query or warning box.
 */
#include "printing/page_setup_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "message_box.h"
#include "printing/log_font.h"
#include "printing/qt_printing.h"
#include "qt_colors.h"
#include "qt_text.h"
#include "ui_PAGE_SETUP.h"
#include "workspace/notices.h"

namespace marvane {

namespace {

QString EditText(const QLineEdit* edit) { return edit->text(); }

// The sixteen colours the font dialog of the platform offered for text.
struct NamedColor {
  const char* name;
  std::uint8_t r, g, b;
};
constexpr NamedColor kTextColors[] = {
    {"Black", 0, 0, 0},        {"Maroon", 128, 0, 0},    {"Green", 0, 128, 0},  {"Olive", 128, 128, 0},
    {"Navy", 0, 0, 128},       {"Purple", 128, 0, 128},  {"Teal", 0, 128, 128}, {"Gray", 128, 128, 128},
    {"Silver", 192, 192, 192}, {"Red", 255, 0, 0},       {"Lime", 0, 255, 0},   {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},       {"Fuchsia", 255, 0, 255}, {"Aqua", 0, 255, 255}, {"White", 255, 255, 255},
};

// Each item carries its QColor as data, so both the search for the current colour and the final
// answer go by value and not by the name shown. The box belongs to parent.
QComboBox* ColorChoice(QWidget* parent, COLORREF current) {
  auto* box = new QComboBox(parent);
  box->setObjectName("textColor");
  const auto add = [box](const QString& name, const QColor& c) {
    QPixmap swatch(14, 14);
    swatch.fill(c);
    box->addItem(QIcon(swatch), name, c);
  };
  for (const NamedColor& c : kTextColors) add(c.name, QColor(c.r, c.g, c.b));
  int index = box->findData(ToQColor(current));
  // A colour outside the table gets an entry of its own, so pressing OK without touching the box
  // returns it unchanged. With sixteen named colours before it, its index is 16.
  if (index < 0) {
    add("Custom", ToQColor(current));
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
  return box;
}

}  // namespace

std::optional<std::pair<LOGFONT, COLORREF>> ChooseFontAndColor(QWidget* parent, const LOGFONT& font, COLORREF color) {
  QFontDialog dialog(FontOfPrintFont(font), parent);
  // A native dialog would have no Qt child widgets to search, and the colour box could not be
  // placed in it.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  // The colour goes with the effects (strike-out, underline), where the platform put it.
  QComboBox* colors = nullptr;
  const QList<QCheckBox*> effects = dialog.findChildren<QCheckBox*>();
  // The group is found through the first check box in the dialog. If there is none, or its parent
  // has no layout, colors stays null and the caller's colour is returned as it came.
  QWidget* group = effects.isEmpty() ? nullptr : effects.front()->parentWidget();
  if (group && group->layout()) {
    auto* label = new QLabel("&Color:", group);
    colors = ColorChoice(group, color);
    label->setBuddy(colors);
    group->layout()->addWidget(label);
    group->layout()->addWidget(colors);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const COLORREF chosen = colors ? ToColorRef(colors->currentData().value<QColor>()) : color;
  // The old font serves as the base, which keeps the fields that a QFont does not supply, such as
  // the character set.
  return std::pair{PrintFontOf(dialog.selectedFont(), font), chosen};
}

PageSetupDialog::PageSetupDialog(PageSettings& page, QWidget* parent)
    : QDialog(parent), target_(page), copy_(page), ui_(std::make_unique<Ui::PAGE_SETUP>()) {
  ui_->setupUi(this);
  setFixedSize(size());
  // The edits are filled once, from the copy; later changes to them reach no PageSettings before
  // accept.
  ui_->frameWidthEdit->setText(QString::fromStdString(PageLengthText(copy_.frameWidth)));
  ui_->frameHeightEdit->setText(QString::fromStdString(PageLengthText(copy_.frameHeight)));
  ui_->leftMarginEdit->setText(QString::fromStdString(PageLengthText(copy_.leftMargin)));
  ui_->topMarginEdit->setText(QString::fromStdString(PageLengthText(copy_.topMargin)));
  connect(ui_->fontButton, &QPushButton::clicked, this, &PageSetupDialog::SelectFont);
  connect(ui_->lineColorButton, &QPushButton::clicked, this, &PageSetupDialog::SelectLineColor);
  connect(ui_->ok, &QPushButton::clicked, this, &PageSetupDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &PageSetupDialog::reject);
}

PageSetupDialog::~PageSetupDialog() = default;

void PageSetupDialog::SelectFont() {
  // Both the hook and the dialog start from the copy, so a second visit shows what the first one
  // chose.
  const auto chosen = fontHook_ ? fontHook_(copy_.printFont, copy_.printTextColor)
                                : ChooseFontAndColor(this, copy_.printFont, copy_.printTextColor);
  if (!chosen) return;
  copy_.printFont = chosen->first;
  copy_.printTextColor = chosen->second;
}

void PageSetupDialog::SelectLineColor() {
  // The custom colours start white every time; they are not kept.
  for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
  std::optional<COLORREF> chosen;
  if (colorHook_) {
    chosen = colorHook_(copy_.printLineColor);
  } else {
    const QColor c = QColorDialog::getColor(ToQColor(copy_.printLineColor), this);
    // getColor returns an invalid colour after Cancel, which leaves chosen empty and the line
    // colour as it was.
    if (c.isValid()) chosen = ToColorRef(c);
  }
  if (chosen) copy_.printLineColor = *chosen;
}

void PageSetupDialog::accept() {
  // The edits are read into a third record, so going back from the warning drops them and copy_
  // still holds only the choices made by button.
  PageSettings taken = copy_;
  TakePageEdits(taken, CoreText(EditText(ui_->frameWidthEdit)), CoreText(EditText(ui_->frameHeightEdit)),
                CoreText(EditText(ui_->leftMarginEdit)), CoreText(EditText(ui_->topMarginEdit)));
  const std::optional<QSizeF> paper = paperHook_ ? paperHook_() : DefaultPrintableArea();
  // When no paper size is available the frame is accepted without the check.
  if (paper) {
    const std::string warning = FrameBeyondPaperText(taken, paper->width(), paper->height());
    if (!warning.empty()) {
      const std::uint16_t style = MB_OKCANCEL | MB_ICONEXCLAMATION;
      const int answer = boxHook_ ? boxHook_(warning, kPageSetupCaption, style)
                                  : ShowMessageBox(this, warning, kPageSetupCaption, style);
      if (answer != IDOK) return;
    }
  }
  // Both records are updated before the dialog closes, so copy() and the caller's settings agree
  // once exec() returns.
  copy_ = taken;
  target_ = copy_;
  QDialog::accept();
}

}  // namespace marvane
