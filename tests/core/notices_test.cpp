#include "workspace/notices.h"

#include <gtest/gtest.h>

#include <string>

#include "workspace/commands.h"

namespace marvane {
namespace {

// Keeps just the latest box's text, caption and style, while shown counts the calls, so each case
// starts with a fresh object.
class RecordingBoxes : public MessageBoxService {
 public:
  int answer = IDOK;
  int shown = 0;
  std::string text, caption;
  std::uint16_t style = 0;
  int MessageBox(const std::string& t, const std::string& c, std::uint16_t s) override {
    ++shown;
    text = t;
    caption = c;
    style = s;
    return answer;
  }
};

TEST(Notices, EveryRowShowsItsTextCaptionAndStyle) {
  struct Row {
    NoticeCode code;
    const char* text;
    const char* caption;
    std::uint16_t style;
  };
  const Row rows[] = {
      {1, "System not ready", "Marvane", 0x30},
      {2, "System is used by other program", "Marvane", 0x10},
      {3, "Data not saved. Save the file?", "Marvane", 0x33},
      {4, "Cannot write. Full disk.", "Marvane", 0x30},
      {5, "Invalid value of potential shift: a number with a unit, such as 5 mV", "Marvane", 0x30},
      {6, "Invalid electrode number", "Marvane", 0x30},
      {7, "Invalid value of time", "Marvane", 0x30},
      {8, "Invalid value of period", "Marvane", 0x30},
      {9, "Invalid value of voltage", "Marvane", 0x30},
      {10, "Invalid value of damping", "Marvane", 0x30},
      {11, "Invalid data in valve setup", "Marvane", 0x30},
      {100, "Do not change this data!", "Hardware calibration", 0x11},
  };
  for (const Row& r : rows) {
    RecordingBoxes boxes;
    // IDNO differs from the default answer, so the check below proves that the box's own answer is
    // returned.
    boxes.answer = IDNO;
    EXPECT_EQ(ShowNotice(boxes, r.code), IDNO);
    EXPECT_EQ(boxes.text, r.text);
    EXPECT_EQ(boxes.caption, r.caption);
    EXPECT_EQ(boxes.style, r.style);
  }
}

TEST(Notices, ACodeWithoutARowShowsNothing) {
  // 12 and 99 are the two ends of the gap between rows 11 and 100.
  for (NoticeCode code : {NoticeCode{0}, NoticeCode{12}, NoticeCode{99}, NoticeCode{255}}) {
    RecordingBoxes boxes;
    // With no box shown the result is 0, which cannot be mistaken for the preset IDOK.
    EXPECT_EQ(ShowNotice(boxes, code), 0);
    EXPECT_EQ(boxes.shown, 0);
  }
}

TEST(Commands, AcceleratorsAreUnmodifiedKeys) {
  // 'S' and Escape both give 203, so commands may repeat here but keys may not.
  const std::pair<std::uint16_t, int> keys[] = {{'R', 201},   {'P', 202},       {'S', 203},   {'M', 204},  {'L', 205},
                                                {'D', 206},   {VK_ESCAPE, 203}, {'X', 301},   {'Y', 302},  {'T', 304},
                                                {VK_F1, 701}, {VK_F2, 102},     {VK_F3, 103}, {VK_F5, 106}};
  for (auto [key, command] : keys) EXPECT_EQ(AcceleratorCommand(key), command) << key;
  // The loop finds missing or changed keys; comparing the sizes also finds an added one.
  EXPECT_EQ(MainAccelerators().size(), std::size(keys));
  EXPECT_EQ(AcceleratorCommand('Q'), 0);
}

TEST(Commands, EveryMenuCommandIsListedOnce) {
  std::vector<int> seen;
  for (const MenuPopup& popup : MainMenu())
    for (const MenuItem& item : popup.items)
      if (item.command) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), item.command), 0) << item.command;
        seen.push_back(item.command);
      }
  EXPECT_EQ(seen.size(), 34u);  // 9 File, 10 Work, 5 Range, 2 Options, 3 Methods, 2 Setup, 3 Help
}

// The calibration window's item follows Description in the Work menu, then the sequence
// window's and the results window's; sending to the results store stands last.
TEST(Commands, CalibrationFollowsDescriptionInTheWorkMenu) {
  const MenuPopup& work = MainMenu()[1];
  ASSERT_EQ(std::string(work.text), "&Work");
  ASSERT_GE(work.items.size(), 5u);
  const MenuItem& description = work.items[work.items.size() - 5];
  const MenuItem& calibration = work.items[work.items.size() - 4];
  const MenuItem& sequence = work.items[work.items.size() - 3];
  const MenuItem& results = work.items[work.items.size() - 2];
  const MenuItem& send = work.items.back();
  EXPECT_EQ(send.command, 210);
  EXPECT_EQ(std::string(send.text), "Se&nd results to the store");
  EXPECT_EQ(results.command, 209);
  EXPECT_EQ(CM_RESULTS, 209);
  EXPECT_EQ(std::string(results.text), "R&esults...");
  EXPECT_EQ(sequence.command, 208);
  EXPECT_EQ(CM_SEQUENCE, 208);
  EXPECT_EQ(std::string(sequence.text), "Se&quence...");
  EXPECT_EQ(description.command, 206);
  EXPECT_EQ(std::string(description.text), "&Description");
  EXPECT_EQ(calibration.command, 207);
  EXPECT_EQ(CM_CALIBRATION, 207);
  EXPECT_EQ(std::string(calibration.text), "Ca&libration...");
}

}  // namespace
}  // namespace marvane
