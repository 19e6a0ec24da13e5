// The rules of the graph setup dialog: the mark-style buttons and OK's partition.

#include "app/graph_setup_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace marvane {
namespace {

TEST(GraphSetupLogic, EachMarkStyleHasItsRadioButton) {
  const std::pair<std::int16_t, int> styles[] = {{PS_NULL, 103}, {PS_DOT, 104}, {PS_DASH, 105}, {PS_SOLID, 106}};
  for (auto [style, button] : styles) {
    EXPECT_EQ(MarkStyleButton(style), button) << style;
    EXPECT_EQ(MarkStyleOfButton(button), style) << button;
  }
  EXPECT_EQ(MarkStyleButton(3), 0);  // a pen style the dialog does not offer
  EXPECT_EQ(MarkStyleOfButton(102), -1);
  EXPECT_EQ(MarkStyleOfButton(107), -1);
}

TEST(GraphSetupLogic, OkTakesAPartitionOfTwoToTwoHundredFiftyFiveParts) {
  struct Case {
    std::string typed;
    std::int16_t parts;  // what the style holds afterwards
    bool taken;
  };
  const Case cases[] = {
      {"10", 10, true},
      {"2", 2, true},
      {"255", 255, true},
      {" 7", 7, true},
      {"1", 1, false},
      {"256", 256, false},
      {"-3", -3, false},
      {"", 0, false},
      {"x", 0, false},
      {"10 ", 0, false},
      {"00000000000000000001000", 1, false},  // only the first 20 characters are read
      {"00000000000000000010", 10, true},
  };
  for (const Case& c : cases) {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    const std::string refusal = TakePartition(style, c.typed);
    EXPECT_EQ(refusal, c.taken ? "" : "Invalid value of parts") << '"' << c.typed << '"';
    EXPECT_EQ(style.axisParts.get(), c.parts) << '"' << c.typed << '"';
  }
}

}  // namespace
}  // namespace marvane
