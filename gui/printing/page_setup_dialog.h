#pragma once
// "Page setup": the printed frame's size and margins in centimetres, the font and
// colour of printed text, and the colour of the printed curve. Works on a copy: OK takes
// the four edits and hands the copy back, Cancel leaves everything as it was, a font or
// colour chosen meanwhile included. The graph is not redrawn. A frame that does not fit
// in the printable area of the default printer's paper is told at OK; Cancel in that
// box goes back to the dialog with the edits as typed.

#include <QDialog>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "print/page_setup.h"

namespace Ui {
class PAGE_SETUP;
}

namespace marvane {

class PageSetupDialog : public QDialog {
  Q_OBJECT

 public:
  PageSetupDialog(PageSettings& page, QWidget* parent = nullptr);
  ~PageSetupDialog() override;

  const PageSettings& copy() const { return copy_; }

  // Replace the font and colour choosers, for tests. The font hook gets the font and
  // the text colour and returns both, or nothing for Cancel; the colour hook gets the
  // line colour.
  using FontHook = std::function<std::optional<std::pair<LOGFONT, COLORREF>>(const LOGFONT&, COLORREF)>;
  using ColorHook = std::function<std::optional<COLORREF>(COLORREF initial)>;
  void setFontHook(FontHook hook) { fontHook_ = std::move(hook); }
  void setColorHook(ColorHook hook) { colorHook_ = std::move(hook); }
  // Replace the printable area of the default printer's paper (cm; nothing: no check)
  // and the warning box (returns the answer), for tests.
  using PaperHook = std::function<std::optional<QSizeF>()>;
  using BoxHook = std::function<int(const std::string& text, const std::string& caption, std::uint16_t style)>;
  void setPaperHook(PaperHook hook) { paperHook_ = std::move(hook); }
  void setBoxHook(BoxHook hook) { boxHook_ = std::move(hook); }

  void accept() override;

 private:
  void SelectFont();
  void SelectLineColor();

  PageSettings& target_;
  PageSettings copy_;
  std::unique_ptr<Ui::PAGE_SETUP> ui_;
  FontHook fontHook_;
  ColorHook colorHook_;
  PaperHook paperHook_;
  BoxHook boxHook_;
};

// The font dialog with the colour of the text among its effects: the chosen font as a
// stored print font (see log_font.h) and colour, or nothing for Cancel.
std::optional<std::pair<LOGFONT, COLORREF>> ChooseFontAndColor(QWidget* parent, const LOGFONT& font, COLORREF color);

}  // namespace marvane
