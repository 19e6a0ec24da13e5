#pragma once
// A window for the main window's logic: it implements every port, records what it is told
// and answers message boxes, file dialogs and modal dialogs from scripts.

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/clock.h"
#include "draw/raster_canvas.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

// A test's message shows a dialog by its resource name.
inline void PrintTo(Dialog dialog, std::ostream* os) { *os << DialogResource(dialog); }

}  // namespace marvane

namespace marvane::test {

struct ShownBox {
  std::string text, caption;
  std::uint16_t style;
};

class FakeWindow : public StatusPort,
                   public MenuPort,
                   public SurfacePort,
                   public TimerPort,
                   public FileDialogPort,
                   public MessageBoxService,
                   public DialogService,
                   public ShellPort {
 public:
  FakeWindow() : methodItems{{519, "Item"}}, canvas(900, 600) {}
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  WindowPorts ports() { return WindowPorts{*this, *this, *this, *this, *this, *this, *this, *this}; }

  std::vector<std::pair<int, std::string>> methodItems;  // in menu order, 519 last

  // Scripts: answers taken in order; an empty script answers IDCANCEL / cancels dialogs.
  std::deque<int> boxAnswers;
  std::deque<std::optional<FileChoice>> fileChoices;
  // A dialog's script edits its fields and answers OK (true) or Cancel (false).
  using DialogScript = std::function<bool(DialogFields&)>;
  std::map<Dialog, std::deque<DialogScript>> dialogScripts;

  // What happened.
  std::vector<ShownBox> boxes;
  std::function<void()> whileBoxOpen;
  std::vector<FileDialogRequest> fileRequests;
  std::vector<Dialog> dialogsRun;
  std::map<int, std::string> texts;
  std::map<int, bool> checkBoxes;
  std::map<int, bool> menuChecks;
  std::string caption = "Marvane";
  int timerMs = -1;
  double timerOriginMs = 0;
  int helpShown = 0, surfaceShown = 0, waitCursor = 0;
  bool destroyed = false;
  RasterCanvas canvas;

  int MessageBox(const std::string& text, const std::string& cap, std::uint16_t style) override {
    boxes.push_back({text, cap, style});
    if (whileBoxOpen) whileBoxOpen();  // what the box's own event loop runs meanwhile
    if (boxAnswers.empty()) return (style & MB_BUTTONS) == MB_OK ? IDOK : IDCANCEL;
    const int a = boxAnswers.front();
    boxAnswers.pop_front();
    return a;
  }
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
  std::string ControlText(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetCheckBox(int id, bool checked) override { checkBoxes[id] = checked; }
  void SetCaption(const std::string& c) override { caption = c; }
  std::string Caption() const override { return caption; }
  void SetWaitCursor(bool on) override { waitCursor += on ? 1 : -1; }
  void CheckMenuItem(int command, bool checked) override { menuChecks[command] = checked; }
  void InsertMenuItem(int before, int command, const std::string& text) override {
    for (auto it = methodItems.begin(); it != methodItems.end(); ++it)
      if (it->first == before) {
        methodItems.insert(it, {command, text});
        return;
      }
  }
  void SetMenuItemText(int command, const std::string& text) override {
    for (auto& item : methodItems)
      if (item.first == command) item.second = text;
  }
  void RemoveMenuItem(int command) override {
    std::erase_if(methodItems, [&](const auto& item) { return item.first == command; });
  }
  Canvas& Surface() override { return canvas; }
  void ShowSurface() override { ++surfaceShown; }
  void StartTimer(double originMs, int ms) override {
    timerOriginMs = originMs;
    timerMs = ms;
  }
  void KillTimer() override { timerMs = -1; }
  // The running timer's first deadline after nowMs.
  double NextDeadline(double nowMs) const {
    return timerOriginMs + (std::floor((nowMs - timerOriginMs) / timerMs) + 1.0) * timerMs;
  }
  // The tick of the running timer that is due at the clock's time (the nearest deadline),
  // taken at that time.
  TimerTick DueTick(const Clock& clock) const {
    const double now = clock.NowMs();
    return TimerTick{std::llround((now - timerOriginMs) / timerMs), now};
  }
  std::optional<FileChoice> GetOpenFileName(FileDialogRequest& r) override { return NextFile(r); }
  std::optional<FileChoice> GetSaveFileName(FileDialogRequest& r) override { return NextFile(r); }
  bool RunDialog(Dialog dialog, DialogFields& fields) override {
    dialogsRun.push_back(dialog);
    auto& script = dialogScripts[dialog];
    if (script.empty()) return false;
    DialogScript next = std::move(script.front());
    script.pop_front();
    return next(fields);
  }
  void ShowHelpIndex() override { ++helpShown; }
  void DestroyWindow() override { destroyed = true; }

 private:
  std::optional<FileChoice> NextFile(FileDialogRequest& r) {
    fileRequests.push_back(r);
    if (fileChoices.empty()) return std::nullopt;
    auto c = fileChoices.front();
    fileChoices.pop_front();
    if (c) r.typeIndex = c->typeIndex;
    return c;
  }
};

// The window's logic as a part sees it: commands run through a table the test fills, and
// repaints counted.
class FakeOperations : public WindowOperations {
 public:
  void Command(int id) override {
    commands.push_back(id);
    table.Run(id);
  }
  void RepaintGraph() override { ++repaints; }
  bool CanDiscard() override {
    ++discardQuestions;
    return canDiscard;
  }

  CommandTable table;
  bool canDiscard = true;
  int discardQuestions = 0;
  std::vector<int> commands;
  int repaints = 0;
};

}  // namespace marvane::test
