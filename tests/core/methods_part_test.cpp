// The Methods menu as the operator uses it: insert, delete and select, with the menu
// items and the working method following.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace marvane
