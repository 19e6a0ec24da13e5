/*
 * Lets a test play the user and then check what the window was told: the test fills the script
 * queues, runs the logic through the WindowHost interface, and reads the public records. Message
 * boxes, file dialogs and graph setup each take the front entry of their queue, so answers must be
 * queued in the order the questions come. Boxes and file requests are kept as full histories,
 * while texts, check boxes and menu checks keep the last value for each id.
 */
#pragma once
// A window for the measurement logic that records what it is told and answers message
// boxes and file dialogs from scripts.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/window_host.h"
#include "draw/raster_canvas.h"

namespace marvane::test {

struct ShownBox {
  std::string text, caption;
  std::uint16_t style;
};

class FakeHost : public WindowHost {
 public:
  FakeHost() : methodItems{{519, "Item"}}, canvas(900, 600) {}

  std::vector<std::pair<int, std::string>> methodItems;  // in menu order, 519 last

  // Scripts: answers taken in order; an empty script answers IDCANCEL / cancels dialogs.
  std::deque<int> boxAnswers;
  std::deque<std::optional<FileChoice>> fileChoices;
  // An empty optional scripts a Cancel ahead of later answers.
  std::deque<std::optional<GraphStyle>> graphSetupResults;

  // What happened.
  std::vector<ShownBox> boxes;
  std::vector<FileDialogRequest> fileRequests;
  std::map<int, std::string> texts;
  std::map<int, bool> checkBoxes;
  std::map<int, bool> menuChecks;
  std::string caption = "Marvane";
  // -1 while no timer runs; a second StartTimer just replaces the interval.
  int timerMs = -1;
  int helpShown = 0, aboutShown = 0, surfaceShown = 0;
  bool destroyed = false;
  RasterCanvas canvas;

  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  int MessageBox(const std::string& text, const std::string& cap, std::uint16_t style) override {
    boxes.push_back({text, cap, style});
    // A box with OK alone gives IDOK, so notices need no script. They still use up a queued
    // answer: with {IDNO} queued, a notice shown before the question takes the IDNO.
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
  void CheckMenuItem(int command, bool checked) override { menuChecks[command] = checked; }
  void InsertMenuItem(int before, int command, const std::string& text) override {
    // Returns right after the insert, which invalidates the iterator. With 519 alone, inserting
    // 600 before 519 gives 600, 519; an unknown id in before inserts nothing.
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
  void StartTimer(int ms) override { timerMs = ms; }
  void KillTimer() override { timerMs = -1; }
  std::optional<FileChoice> GetOpenFileName(FileDialogRequest& r) override { return NextFile(r); }
  std::optional<FileChoice> GetSaveFileName(FileDialogRequest& r) override { return NextFile(r); }
  bool RunGraphSetupDialog(GraphStyle& style) override {
    if (graphSetupResults.empty()) return false;
    auto r = graphSetupResults.front();
    graphSetupResults.pop_front();
    if (!r) return false;
    style = *r;
    return true;
  }
  void ShowAbout() override { ++aboutShown; }
  void ShowHelpIndex() override { ++helpShown; }
  void SetWaitCursor(bool) override {}
  void DestroyWindow() override { destroyed = true; }

 private:
  std::optional<FileChoice> NextFile(FileDialogRequest& r) {
    // Copied before typeIndex changes below, so the record shows the type the dialog opened on.
    fileRequests.push_back(r);
    if (fileChoices.empty()) return std::nullopt;
    auto c = fileChoices.front();
    fileChoices.pop_front();
    // The caller sees the chosen type in its own request too; a cancel leaves it unchanged.
    if (c) r.typeIndex = c->typeIndex;
    return c;
  }
};

}  // namespace marvane::test
