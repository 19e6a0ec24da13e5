#include "config/method_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace marvane {

// A failing comparison shows an item as slot, text and check mark.
void PrintTo(const MethodMenuItem& item, std::ostream* os) {
  *os << "{slot " << item.slot << ", \"" << item.text << "\"" << (item.checked ? ", checked}" : "}");
}

namespace {

// A method told apart by its damping.
MethodRecord Method(std::int16_t damping) {
  MethodRecord m = DefaultMethodRecord();
  m.damping.set(damping);
  return m;
}

std::vector<std::string> Texts(const MethodTable& t) {
  std::vector<std::string> texts;
  for (const MethodMenuItem& item : MethodMenuItems(t)) texts.push_back(item.text);
  return texts;
}

// Slot by slot, the names and the dampings of the methods in use.
std::vector<std::string> Slots(const MethodTable& t) {
  std::vector<std::string> slots;
  for (int s = 0; s <= t.methodCount; ++s)
    slots.push_back(t.methodNames[static_cast<std::size_t>(s)].str() + ":" +
                    std::to_string(t.records[static_cast<std::size_t>(s)].damping.get()));
  return slots;
}

// Slots 0 'B', 1 'A', 2 "Standard": Standard (damping 0) with 'A' (10) and then 'B'
// (20) inserted.
MethodTable ThreeMethods(int current) {
  MethodTable t = DefaultSettingsFile().table;
  EXPECT_TRUE(InsertMethod(t, Method(10), "A"));
  EXPECT_TRUE(InsertMethod(t, Method(20), "B"));
  t.currentMethod = static_cast<std::uint8_t>(current);
  return t;
}

TEST(MethodTable, FreshSettingsShowOneCheckedItem) {
  const MethodTable t = DefaultSettingsFile().table;
  EXPECT_EQ(MethodMenuItems(t), (std::vector<MethodMenuItem>{{0, "&0 - Standard", true}}));
  EXPECT_FALSE(CanDeleteMethod(t));
  EXPECT_FALSE(MethodTableFull(t));
}

// The new method is a copy of the working one, goes to slot 0 and becomes current;
// the menu lists the oldest at the top.
TEST(MethodTable, InsertingAThenB) {
  MethodTable t = DefaultSettingsFile().table;
  ASSERT_TRUE(InsertMethod(t, Method(10), "A"));
  EXPECT_EQ(t.currentMethod, 0);
  const MethodRecord working = t.records[t.currentMethod];  // what applying 'A' made the working method
  ASSERT_TRUE(InsertMethod(t, working, "B"));
  EXPECT_EQ(t.methodCount, 2);
  EXPECT_EQ(t.currentMethod, 0);
  EXPECT_EQ(Slots(t), (std::vector<std::string>{"B:10", "A:10", "Standard:0"}));
  EXPECT_EQ(MethodMenuItems(t),
            (std::vector<MethodMenuItem>{{2, "&0 - Standard", false}, {1, "&1 - A", false}, {0, "&2 - B", true}}));
}

TEST(MethodTable, NamesMayBeEmptyAndHoldTwentyCharacters) {
  MethodTable t = DefaultSettingsFile().table;
  ASSERT_TRUE(InsertMethod(t, Method(1), ""));
  ASSERT_TRUE(InsertMethod(t, Method(2), "Nitrate in river water"));  // 22 characters
  EXPECT_EQ(Texts(t), (std::vector<std::string>{"&0 - Standard", "&1 - ", "&2 - Nitrate in river wat"}));
}

// Ten methods: Insert changes nothing and says so.
TEST(MethodTable, InsertOnAFullTableIsRefused) {
  MethodTable t = DefaultSettingsFile().table;
  for (int i = 1; i <= 9; ++i) {
    EXPECT_FALSE(MethodTableFull(t));
    std::string name = "M";
    name += std::to_string(i);
    ASSERT_TRUE(InsertMethod(t, Method(static_cast<std::int16_t>(i)), name));
  }
  EXPECT_TRUE(MethodTableFull(t));
  t.currentMethod = 4;
  const MethodTable before = t;
  EXPECT_FALSE(InsertMethod(t, Method(99), "Z"));
  EXPECT_EQ(t, before);
  EXPECT_EQ(Texts(t), (std::vector<std::string>{"&0 - Standard", "&1 - M1", "&2 - M2", "&3 - M3", "&4 - M4", "&5 - M5",
                                                "&6 - M6", "&7 - M7", "&8 - M8", "&9 - M9"}));
  EXPECT_TRUE(MethodMenuItems(t)[5].checked);  // slot 4, "M5", shown with number 5
  EXPECT_EQ(MethodMenuItems(t)[5].slot, 4);
}

struct DeleteCase {
  int current;        // slot current before, in slots 0 'B', 1 'A', 2 "Standard"
  const char* typed;  // as typed in the dialog
  DeleteOutcome outcome;
  std::vector<std::string> slots;  // after
  int currentAfter;
};

TEST(MethodTable, DeleteByTheNumberOfTheItem) {
  const DeleteCase cases[] = {
      // Number 1 is 'A'; 'B' stays checked.
      {0, "1", DeleteOutcome::Deleted, {"B:20", "Standard:0"}, 0},
      // Number 0 is "Standard"; 'A' stays current.
      {1, "0", DeleteOutcome::Deleted, {"B:20", "A:10"}, 1},
      // Number 2 is 'B' in slot 0: 'A' moves down to slot 0 and stays current.
      {1, "2", DeleteOutcome::Deleted, {"A:10", "Standard:0"}, 0},
      {1, " 2", DeleteOutcome::Deleted, {"A:10", "Standard:0"}, 0},
      // The current method itself: the one now in its slot takes over ...
      {1, "1", DeleteOutcome::Deleted, {"B:20", "Standard:0"}, 1},
      {0, "2", DeleteOutcome::Deleted, {"A:10", "Standard:0"}, 0},
      // ... or, for the top method, the one below it.
      {2, "0", DeleteOutcome::Deleted, {"B:20", "A:10"}, 1},
      // Numbers that name no item delete nothing.
      {1, "3", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
      {1, "-1", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
      {1, "x", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
      {1, "", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
      {1, "1 ", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
      {1, "99999", DeleteOutcome::NoSuchItem, {"B:20", "A:10", "Standard:0"}, 1},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(std::string("current ") + std::to_string(c.current) + ", typed '" + c.typed + "'");
    MethodTable t = ThreeMethods(c.current);
    const MethodTable before = t;
    EXPECT_EQ(DeleteMethod(t, std::string_view(c.typed)), c.outcome);
    EXPECT_EQ(Slots(t), c.slots);
    EXPECT_EQ(int{t.currentMethod}, c.currentAfter);
    if (c.outcome != DeleteOutcome::Deleted) {
      EXPECT_EQ(t, before);
    }
  }
}

TEST(MethodTable, MenuAfterDeletingA) {
  MethodTable t = ThreeMethods(0);
  ASSERT_EQ(DeleteMethod(t, 1), DeleteOutcome::Deleted);
  EXPECT_EQ(MethodMenuItems(t), (std::vector<MethodMenuItem>{{1, "&0 - Standard", false}, {0, "&1 - B", true}}));
}

TEST(MethodTable, TheLastMethodStays) {
  MethodTable t = DefaultSettingsFile().table;
  const MethodTable before = t;
  EXPECT_EQ(DeleteMethod(t, 0), DeleteOutcome::LastMethod);
  EXPECT_EQ(DeleteMethod(t, std::string_view("0")), DeleteOutcome::LastMethod);
  EXPECT_EQ(t, before);
}

TEST(MethodTable, NumbersOutsideTheTableAreRefused) {
  for (int n : {-32768, -1, 3, 9, 10, 255, 32767}) {
    MethodTable t = ThreeMethods(1);
    const MethodTable before = t;
    EXPECT_EQ(DeleteMethod(t, n), DeleteOutcome::NoSuchItem) << n;
    EXPECT_EQ(t, before) << n;
  }
}

}  // namespace
}  // namespace marvane
