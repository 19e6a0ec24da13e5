// What the sequence window shows of its buttons in each state of a sequence (which can be
// pressed, and Run's text), and its table's column titles.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

#include "sequence_window/sequence_window_logic.h"
#include "sequence_window_rig.h"

namespace marvane {

// A failing comparison names the buttons that can be pressed, and Run's text.
void PrintTo(const SequenceButtons& b, std::ostream* os) {
  const std::pair<const char*, const SequenceButton*> all[] = {
      {"add", &b.add},     {"remove", &b.remove},     {"up", &b.moveUp},  {"down", &b.moveDown}, {"open", &b.open},
      {"save", &b.save},   {"settings", &b.settings}, {"run", &b.run},    {"pause", &b.pause},   {"abort", &b.abort},
      {"print", &b.print}, {"sign", &b.sign},         {"close", &b.close}};
  *os << "enabled:";
  for (const auto& [name, button] : all)
    if (button->enabled) *os << ' ' << name;
  *os << "; run \"" << b.run.text << '"';
}

namespace {

// The buttons as they are when the table can be edited (editable), or a sequence runs,
// with the enabled state of Run, Pause and Print and Run's text; Sign needs a table that
// can be edited and has its file (signable).
SequenceButtons Expected(bool editable, bool run, bool pause, bool print, const char* runText = "Run se&quence",
                         bool signable = false) {
  return SequenceButtons{{editable, "&Add"},
                         {editable, "&Remove"},
                         {editable, "Move &up"},
                         {editable, "Move &down"},
                         {editable, "&Open..."},
                         {editable, "&Save"},
                         {editable, "Calibration se&ttings..."},
                         {run, runText},
                         {pause, "&Pause"},
                         {!editable, "A&bort"},
                         {print, "Pri&nt results"},
                         {signable, "S&ign..."},
                         {true, "&Close"}};
}

TEST(SequenceWindowButtons, FollowTheSequenceFromTheTableToItsResults) {
  test::SequenceWindowRig r(false);
  EXPECT_EQ(r.window.Buttons(), Expected(true, true, false, false));

  // Not yet in place: paused before its first run, Run goes on with it.
  r.rig.win.boxAnswers = {IDCANCEL};
  r.window.Run();
  ASSERT_EQ(r.window.runner().state(), SequenceState::Paused);
  EXPECT_EQ(r.window.Buttons(), Expected(false, true, false, false, "Resume se&quence"));

  r.rig.win.boxAnswers = {IDOK};
  r.window.Run();
  ASSERT_EQ(r.window.runner().state(), SequenceState::Measuring);
  EXPECT_EQ(r.window.Buttons(), Expected(false, false, true, false));

  r.window.Pause();
  ASSERT_EQ(r.window.runner().state(), SequenceState::Paused);
  EXPECT_EQ(r.window.Buttons(), Expected(false, true, false, false, "Resume se&quence"));
  r.window.Run();  // goes on
  ASSERT_EQ(r.window.runner().state(), SequenceState::Measuring);

  r.RunToTheEnd();
  ASSERT_FALSE(r.window.runner().active());
  ASSERT_TRUE(r.window.runner().results());
  EXPECT_EQ(r.window.Buttons(), Expected(true, true, false, true, "Run se&quence", true));
}

TEST(SequenceWindowButtons, PauseAndAbortWhileTheChangerMoves) {
  test::SequenceWindowRig r(true);
  r.window.Add(0);  // a second row, at the next position: the changer is sent
  r.window.Run();
  ASSERT_EQ(r.window.runner().state(), SequenceState::Moving) << r.window.StatusText();
  EXPECT_EQ(r.window.Buttons(), Expected(false, false, true, false));
  r.window.Abort();
  ASSERT_FALSE(r.window.runner().active());
  EXPECT_EQ(r.window.Buttons(),
            Expected(true, true, false, false, "Run se&quence", true));  // no results after an abort
}

// The titles stand in the columns' order: each is its CSV header's field.
TEST(SequenceWindowButtons, TheColumnTitlesFollowTheColumns) {
  const auto& titles = SequenceWindow::ColumnTitles();
  EXPECT_EQ(titles[kRoleColumn], "Role");
  EXPECT_EQ(titles[kNameColumn], "Name");
  EXPECT_EQ(titles[kConcentrationColumn], "Concentration");
  EXPECT_EQ(titles[kInjectionsColumn], "Injections");
  EXPECT_EQ(titles[kPositionColumn], "Position");
  std::istringstream header(kSequenceHeader);
  std::string field;
  for (const std::string& title : titles) {
    ASSERT_TRUE(std::getline(header, field, ','));
    std::string lower = title;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower, field);
  }
  EXPECT_FALSE(std::getline(header, field, ','));
}

}  // namespace
}  // namespace marvane
