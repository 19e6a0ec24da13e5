// The Methods menu as the operator uses it: insert, delete and select, with the menu
// items and the working method following.

#include <gtest/gtest.h>

#include "fake_audit_trail.h"
#include "fake_window.h"
#include "valves/methods.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

class MethodsPartTest : public ::testing::Test {
 protected:
  MethodsPartTest() : ports(win.ports()), methods(ws, ports, ops) {
    ws.settings.image = DefaultSettingsFile();
    ws.settings.method = ws.settings.image.table.records[0];
    methods.Register(ops.table);
    methods.SetUp();
    methods.ApplyCurrentMethod();
  }
  // The next METHOD_INSERT or METHOD_DELETE answers OK with text.
  void Type(Dialog dialog, std::string text) {
    win.dialogScripts[dialog].push_back([text](DialogFields& f) {
      dynamic_cast<MethodTextFields&>(f).text = text;
      return true;
    });
  }
  void Insert(const char* name) {
    Type(Dialog::MethodInsert, name);
    ops.Command(CM_INSERT_METHOD);
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> texts;
    for (const auto& [command, text] : win.methodItems) texts.push_back(text + (win.menuChecks.at(command) ? "*" : ""));
    return texts;
  }

  test::FakeWindow win;
  test::FakeOperations ops;
  Workspace ws;
  WindowPorts ports;
  MethodsPart methods;
};

TEST_F(MethodsPartTest, InsertedMethodsStandInTheMenuAndTheLastIsCurrent) {
  ws.method().timeMaxText.set("5 min");
  Insert("A");
  ws.method().damping.set(50);
  Insert("B");
  EXPECT_EQ(Items(), (std::vector<std::string>{"&0 - Standard", "&1 - A", "&2 - B*"}));
  // B is a copy of what was current when it was inserted: A's settings, as edited.
  EXPECT_EQ(ws.settings.image.table.records[0].damping.get(), 50);
  EXPECT_EQ(ws.timeAxis.maxValue, 300.0);
  EXPECT_GE(ops.repaints, 3);
}

// A name longer than the field is cut to its 20 characters, and the operator is told; a
// name that fits is taken without a word.
TEST_F(MethodsPartTest, ANameCutToTwentyCharactersIsTold) {
  Insert("Twenty characters ok");
  EXPECT_TRUE(win.boxes.empty());
  Insert("Nitrate in river water, low range");
  EXPECT_EQ(Items().back(), "&2 - Nitrate in river wat*");
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text,
            "A method name holds at most 20 characters: the method is named \"Nitrate in river wat\".");
}

// The item of table slot k is command 519 - k: the menu from the top down is 510 .. 519
// on a full table, and a command selects its slot.
TEST_F(MethodsPartTest, EachItemHasTheCommandOfItsSlot) {
  for (const char* name : {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"}) Insert(name);
  std::vector<std::pair<int, std::string>> want;
  for (int k = 9; k >= 0; --k)
    want.push_back(
        {519 - k, "&" + std::to_string(9 - k) + " - " + (k == 9 ? "Standard" : "M" + std::to_string(9 - k))});
  EXPECT_EQ(win.methodItems, want);
  EXPECT_EQ(MethodCommand(4), 515);
  ops.Command(515);
  EXPECT_EQ(ws.settings.image.table.currentMethod, 4);
  EXPECT_TRUE(win.menuChecks.at(515));
  EXPECT_FALSE(win.menuChecks.at(519));
}

TEST_F(MethodsPartTest, DeletingAMethodBelowTheCurrentOneKeepsItCurrent) {
  Insert("A");
  Insert("B");
  ops.Command(518);  // A, slot 1
  ws.method().timeMaxText.set("7 s");
  ws.settings.StoreWorkingMethod();
  Type(Dialog::MethodDelete, "2");  // B, slot 0
  ops.Command(CM_DELETE_METHOD);
  EXPECT_EQ(Items(), (std::vector<std::string>{"&0 - Standard", "&1 - A*"}));
  EXPECT_EQ(ws.method().timeMaxText.str(), "7 s");  // the working method is still A's
}

TEST_F(MethodsPartTest, WhatCannotBeDoneChangesNothing) {
  Insert("A");
  const SettingsFile before = ws.settings.image;
  const auto items = Items();
  for (const char* typed : {"3", "x", "-1", ""}) {
    Type(Dialog::MethodDelete, typed);
    ops.Command(CM_DELETE_METHOD);
  }
  ops.Command(CM_INSERT_METHOD);  // Cancel
  Insert("Ω-Messung");            // a name Latin-1 cannot hold
  EXPECT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].caption, "Insert method");
  EXPECT_TRUE(ws.settings.image == before);
  EXPECT_EQ(Items(), items);
}

// A name with a character the settings file cannot store brings the dialog back with
// the name as typed; the message names the character.
TEST_F(MethodsPartTest, ANameTheFileCannotStoreKeepsTheDialogOpenWithTheTypedText) {
  const SettingsFile before = ws.settings.image;
  std::vector<std::string> shown;
  const auto answer = [&](std::string text) {
    win.dialogScripts[Dialog::MethodInsert].push_back([&shown, text](DialogFields& f) {
      auto& name = dynamic_cast<MethodTextFields&>(f).text;
      shown.push_back(name);
      name = text;
      return true;
    });
  };
  answer("Mešanje č");
  answer("Meßung ž");  // ß is Latin-1, ž is not
  answer("Meßung");
  ops.Command(CM_INSERT_METHOD);
  EXPECT_EQ(shown, (std::vector<std::string>{"", "Mešanje č", "Meßung ž"}));
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[0].text,
            "The name cannot hold the character \"š\": the settings file stores names in the letters of "
            "Western European languages. Change the name or leave the character out.");
  EXPECT_EQ(win.boxes[0].caption, "Insert method");
  EXPECT_EQ(win.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_NE(win.boxes[1].text.find("\"ž\""), std::string::npos);
  EXPECT_EQ(ws.settings.image.table.methodNames[0].str(), "Meßung");
  EXPECT_EQ(ws.settings.image.table.methodCount, before.table.methodCount + 1);

  // Cancel in the dialog that came back inserts nothing.
  const SettingsFile now = ws.settings.image;
  answer("Ω");
  ops.Command(CM_INSERT_METHOD);
  EXPECT_TRUE(ws.settings.image == now);
}

TEST_F(MethodsPartTest, AFullTableIsRefusedWithAWord) {
  for (int i = 0; i < 9; ++i) Insert("M");
  ASSERT_EQ(ws.settings.image.table.methodCount, 9);
  const std::size_t dialogs = win.dialogsRun.size();
  ops.Command(CM_INSERT_METHOD);
  EXPECT_EQ(win.dialogsRun.size(), dialogs);  // no name asked
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find("ten methods"), std::string::npos);
  EXPECT_EQ(win.methodItems.size(), 10u);
}

TEST_F(MethodsPartTest, TheLastMethodCannotBeDeleted) {
  ops.Command(CM_DELETE_METHOD);
  EXPECT_TRUE(win.dialogsRun.empty());
  EXPECT_EQ(Items(), (std::vector<std::string>{"&0 - Standard*"}));
}

// Inserting is recorded as the method's creation, without a reason; deleting asks the
// lab's reason first, and Cancel keeps the method; the deleted method's fields stand in
// the entry's old value.
TEST_F(MethodsPartTest, InsertAndDeleteGoIntoTheAuditTrailAndADeleteAsksItsReason) {
  test::FakeAuditTrail audit;
  audit.reasonsRequired = true;
  methods.SetAuditTrail(&audit);
  Insert("A");
  ws.method().period = *Real48::FromDouble(0.5);
  ws.settings.StoreWorkingMethod();
  Insert("B");
  ASSERT_EQ(audit.entries.size(), 2u);
  EXPECT_EQ(audit.entries[0].action, AuditAction::Created);
  EXPECT_EQ(audit.entries[0].object, AuditObject::Method);
  EXPECT_EQ(audit.entries[0].item, "method \"A\"");
  EXPECT_EQ(audit.entries[0].newValue, "A");
  EXPECT_EQ(audit.entries[0].file, (ws.startDirectory / "merkon.ini").string());
  EXPECT_EQ(std::count(win.dialogsRun.begin(), win.dialogsRun.end(), Dialog::AuditReason), 0);

  std::vector<std::string> asked;
  Type(Dialog::MethodDelete, "1");  // A
  test::AnswerReason(win, "", false, &asked);
  ops.Command(CM_DELETE_METHOD);
  EXPECT_EQ(Items(), (std::vector<std::string>{"&0 - Standard", "&1 - A", "&2 - B*"}));
  EXPECT_EQ(audit.entries.size(), 2u);

  Type(Dialog::MethodDelete, "1");
  test::AnswerReason(win, " ", true, &asked);
  test::AnswerReason(win, "replaced by B", true, &asked);
  ops.Command(CM_DELETE_METHOD);
  EXPECT_EQ(Items(), (std::vector<std::string>{"&0 - Standard", "&1 - B*"}));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2], "Delete method \"A\"");
  ASSERT_EQ(audit.entries.size(), 3u);
  const AuditEntry& deleted = audit.entries[2];
  EXPECT_EQ(deleted.action, AuditAction::Deleted);
  EXPECT_EQ(deleted.item, "method \"A\"");
  EXPECT_EQ(deleted.reason, "replaced by B");
  ASSERT_TRUE(deleted.oldValue);
  EXPECT_EQ(deleted.oldValue->rfind("period 0.5; damping ", 0), 0u) << *deleted.oldValue;
  EXPECT_FALSE(deleted.newValue);
}

}  // namespace
}  // namespace marvane
