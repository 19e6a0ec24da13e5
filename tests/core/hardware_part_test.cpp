// Module info (702) and Hardware calibration (603) over a recording device and a fake
// window, with "rtqdev.ini" in a start-up folder of the test's own.

#include "measure/hardware_part.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "device/device_settings_text.h"
#include "device/device_thread.h"
#include "fake_audit_trail.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "recording_device.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using Calls = std::vector<std::string>;

// Files of this process may grow to bytes at most while it lives; a write beyond fails
// with EFBIG. Only the soft limit moves, so it can be put back.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = SIG_DFL;
};

// The window, the workspace and the settings file; the part comes with each fixture.
class HardwareRig : public ::testing::Test {
 protected:
  HardwareRig() : ws(dir.path()), ports(win.ports()) {}

  std::filesystem::path SettingsPath() const { return dir.path() / "rtqdev.ini"; }
  void WriteSettings(const std::string& bytes) {
    test::WriteAll(SettingsPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  std::string Settings() const {
    const std::vector<std::uint8_t> bytes = test::ReadAll(SettingsPath());
    return {bytes.begin(), bytes.end()};
  }
  // The calibration dialog answers Save and exit with the text edit makes of what it shows;
  // shown collects what each opening showed.
  void SaveWith(std::function<std::string(const std::string&)> edit) {
    win.dialogScripts[Dialog::DeviceSettings].push_back([this, edit](DialogFields& f) {
      auto& fields = dynamic_cast<DeviceSettingsFields&>(f);
      shown.push_back(fields);
      fields.text = edit(fields.text);
      return true;
    });
  }
  // The dialog's Cancel.
  void CancelDialog() {
    win.dialogScripts[Dialog::DeviceSettings].push_back([this](DialogFields& f) {
      shown.push_back(dynamic_cast<DeviceSettingsFields&>(f));
      return false;
    });
  }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
  }

  test::TempFolder dir;
  test::FakeWindow win;
  test::FakeOperations ops;
  Workspace ws;
  WindowPorts ports;
  std::vector<DeviceSettingsFields> shown;
};

// The part over a recording device called directly, its questions answered at once.
class HardwarePartTest : public HardwareRig {
 protected:
  HardwarePartTest() : part(ws, ports, ops, device, loops, clock) {
    loops.device = &device;
    part.Register(ops.table);
  }
  Calls DeviceCalls() const { return device.log->Calls(); }

  test::RecordingDevice device;
  test::FakeReadingLoops loops;
  test::FakeClock clock;
  HardwarePart part;
};

// --- Module info -------------------------------------------------------------------

TEST_F(HardwarePartTest, ModuleInfoAsksEachModuleInOrderAndShowsItsTexts) {
  device.moduleTexts = {{PotentialMeterModule, "Simulated potential meter, 2 V range"},
                        {TimerModule, "Timer"},
                        {ValveControllerModule, "Valve controller 8 ch"}};
  device.queryAnswers = {{TimerModule, 0.0}};
  ModuleInfoFields got;
  win.dialogScripts[Dialog::Modules].push_back([&](DialogFields& f) {
    got = dynamic_cast<ModuleInfoFields&>(f);
    return true;
  });
  ops.Command(CM_MODULE_INFO);

  // Neither claimed nor released: only the texts and the readiness queries.
  EXPECT_EQ(DeviceCalls(), (Calls{"DevGetInfo(1,20)", "DevQuery(20,5)", "DevGetInfo(1,24)", "DevQuery(24,5)",
                                  "DevGetInfo(1,25)", "DevQuery(25,5)", "DevGetInfo(1,26)", "DevQuery(26,5)"}));
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::Modules});
  EXPECT_EQ(got.modules[0].description, "Simulated potential ");  // 20 characters
  EXPECT_EQ(got.modules[0].fullDescription, "Simulated potential meter, 2 V range");
  EXPECT_EQ(got.modules[0].readiness, "OK");
  EXPECT_EQ(got.modules[1].description, "Timer");
  EXPECT_EQ(got.modules[1].readiness, "not ready");
  EXPECT_EQ(got.modules[2].description, "Valve controller 8 c");
  EXPECT_EQ(got.modules[2].readiness, "OK");
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(HardwarePartTest, TheSampleChangerIsShownWhenTheSystemHasOne) {
  struct Case {
    const char* text;  // module 26's description; nullptr for none
    double answer;     // its readiness answer
    bool shown;
    const char* readiness;
  };
  const Case cases[] = {
      {"Simulated changer", kReadyAnswer, true, "OK"},
      {"Changer: door open, moving", 0.0, true, "not ready"},  // described: it is there
      {nullptr, kReadyAnswer, true, "OK"},                     // ready without a text
      {nullptr, 0.0, false, ""},                               // a library without a changer
  };
  for (const Case& c : cases) {
    device.moduleTexts.clear();
    if (c.text) device.moduleTexts[SampleChangerModule] = c.text;
    device.queryAnswers = {{SampleChangerModule, c.answer}};
    ModuleInfoFields got;
    win.dialogScripts[Dialog::Modules].push_back([&](DialogFields& f) {
      got = dynamic_cast<ModuleInfoFields&>(f);
      return true;
    });
    ops.Command(CM_MODULE_INFO);
    SCOPED_TRACE(c.text ? c.text : "no text");
    ASSERT_EQ(got.sampleChanger.has_value(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(got.sampleChanger->readiness, c.readiness);
    EXPECT_EQ(got.sampleChanger->fullDescription, c.text ? c.text : "");
    EXPECT_EQ(got.sampleChanger->description, std::string(c.text ? c.text : "").substr(0, kModuleTextLimit));
  }
}

TEST_F(HardwarePartTest, OnlyExactlyElevenIsReady) {
  const std::pair<double, const char*> answers[] = {
      {11.0, "OK"}, {11.000001, "not ready"}, {10.999999, "not ready"}, {0.0, "not ready"}, {-11.0, "not ready"}};
  for (const auto& [answer, word] : answers) {
    device.queryAnswers = {{PotentialMeterModule, answer}};
    std::string readiness;
    win.dialogScripts[Dialog::Modules].push_back([&](DialogFields& f) {
      readiness = dynamic_cast<ModuleInfoFields&>(f).modules[0].readiness;
      return false;  // the close box
    });
    ops.Command(CM_MODULE_INFO);
    EXPECT_EQ(readiness, word) << answer;
  }
}

TEST_F(HardwarePartTest, ModuleTextsOfLatinOneAreShownAndCutByCharacters) {
  device.moduleTexts = {{PotentialMeterModule, "Me\xDFger\xE4t"}, {TimerModule, std::string(25, '\xE4')}};
  ModuleInfoFields got;
  win.dialogScripts[Dialog::Modules].push_back([&](DialogFields& f) {
    got = dynamic_cast<ModuleInfoFields&>(f);
    return true;
  });
  ops.Command(CM_MODULE_INFO);
  EXPECT_EQ(got.modules[0].description, "Me\xC3\x9Fger\xC3\xA4t");
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\xC3\xA4";
  EXPECT_EQ(got.modules[1].description, twenty);
  EXPECT_EQ(got.modules[2].description, "");  // a module without a text
}

// --- Hardware calibration ------------------------------------------------------------

TEST_F(HardwarePartTest, CancelInTheNoticeOpensNothing) {
  WriteSettings("[line]\r\ndelay = 3\r\n");
  win.boxAnswers = {IDCANCEL};  // the Cancel button or the close box
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, "Do not change this data!");
  EXPECT_EQ(win.boxes[0].caption, "Hardware calibration");
  EXPECT_EQ(win.boxes[0].style, 0x11);
  EXPECT_TRUE(win.dialogsRun.empty());
  EXPECT_TRUE(DeviceCalls().empty());
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(HardwarePartTest, WithoutTheFileTheCommandEndsSilently) {
  win.boxAnswers = {IDOK};
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(win.boxes.size(), 1u);  // notice 100 alone
  EXPECT_TRUE(win.dialogsRun.empty());
  EXPECT_TRUE(DeviceCalls().empty());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(HardwarePartTest, SaveWritesTheEditedTextAndReloads) {
  WriteSettings("[line]\r\ndelay = 3\r\n");
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string& text) { return text.substr(0, text.size() - 3) + "5\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "[line]\r\ndelay = 3\r\n");
  EXPECT_EQ(shown[0].note, "");
  EXPECT_EQ(Settings(), "[line]\r\ndelay = 5\r\n");
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)"}));
  EXPECT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(ops.repaints, 1);
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left
}

// The part with an audit trail where the lab asks reasons.
class HardwareAuditTest : public HardwarePartTest {
 protected:
  HardwareAuditTest() {
    audit.reasonsRequired = true;
    part.SetAuditTrail(&audit);
  }
  test::FakeAuditTrail audit;
};

// Each changed line goes into the audit trail with its old and new text and the reason
// the lab asks for; an empty reason is refused, Cancel goes back to the text with the
// edit, and nothing is written or recorded until a reason is given.
TEST_F(HardwareAuditTest, ASavedChangeIsRecordedLineByLineWithItsReason) {
  WriteSettings("[line]\r\ndelay = 3\r\nstages = 4\r\n");
  win.boxAnswers = {IDOK};
  const auto edit = [](const std::string&) { return std::string("[line]\r\ndelay = 5\r\n"); };
  SaveWith(edit);
  std::vector<std::string> asked;
  test::AnswerReason(win, "", true, &asked);
  test::AnswerReason(win, "new tubing", false, &asked);  // Cancel: back to the text
  SaveWith([&](const std::string& text) {
    EXPECT_EQ(Settings(), "[line]\r\ndelay = 3\r\nstages = 4\r\n");  // nothing written yet
    EXPECT_TRUE(audit.entries.empty());
    return edit(text);
  });
  test::AnswerReason(win, "  new tubing  ", true, &asked);
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(Settings(), "[line]\r\ndelay = 5\r\n");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], "Save the hardware settings " + SettingsPath().string());
  ASSERT_GE(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[1].text.find("A reason is required"), std::string::npos) << win.boxes[1].text;
  ASSERT_EQ(audit.entries.size(), 2u);
  for (const AuditEntry& e : audit.entries) {
    EXPECT_EQ(e.action, AuditAction::Modified);
    EXPECT_EQ(e.object, AuditObject::DeviceSettings);
    EXPECT_EQ(e.file, SettingsPath().string());
    EXPECT_EQ(e.reason, "new tubing");
  }
  EXPECT_EQ(audit.entries[0].item, "line 2");
  EXPECT_EQ(audit.entries[0].oldValue, "delay = 3");
  EXPECT_EQ(audit.entries[0].newValue, "delay = 5");
  EXPECT_EQ(audit.entries[1].item, "line 3");
  EXPECT_EQ(audit.entries[1].oldValue, "stages = 4");
  EXPECT_EQ(audit.entries[1].newValue, std::nullopt);
}

// A save that changes nothing asks no reason and records nothing.
TEST_F(HardwareAuditTest, ASaveThatChangesNothingIsNotRecorded) {
  WriteSettings("[line]\r\ndelay = 3\r\n");
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string& text) { return text; });
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(std::count(win.dialogsRun.begin(), win.dialogsRun.end(), Dialog::AuditReason), 0);
  EXPECT_TRUE(audit.entries.empty());
}

// A device settings file named in another case (copied from an older system) is edited
// and written back under its own name, as the device library reads it.
TEST_F(HardwarePartTest, AFileNamedInAnotherCaseIsEditedUnderItsOwnName) {
  const auto upper = dir.path() / "RTQDEV.INI";
  test::WriteAll(upper, {'[', 'l', 'i', 'n', 'e', ']', '\r', '\n'});
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string& text) { return text + "delay = 5\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "[line]\r\n");
  const std::vector<std::uint8_t> written = test::ReadAll(upper);
  EXPECT_EQ(std::string(written.begin(), written.end()), "[line]\r\ndelay = 5\r\n");
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"RTQDEV.INI"});
}

TEST_F(HardwarePartTest, AFileWithoutFinalLineEndStaysWithoutOne) {
  WriteSettings("[line]\ndelay = 3");
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string& text) { return text + "\r\nstages = 5"; });
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "[line]\r\ndelay = 3");
  EXPECT_EQ(Settings(), "[line]\ndelay = 3\nstages = 5");
}

TEST_F(HardwarePartTest, CancelInTheDialogWritesNothingAndDoesNotReload) {
  const std::string before = "[line]\r\ndelay = 3\r\n";
  WriteSettings(before);
  win.boxAnswers = {IDOK};
  CancelDialog();
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(win.dialogsRun, std::vector<Dialog>{Dialog::DeviceSettings});
  EXPECT_EQ(Settings(), before);
  EXPECT_TRUE(DeviceCalls().empty());
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(HardwarePartTest, TheFileIsReadInTheStartUpFolderWhateverTheCurrentOne) {
  WriteSettings("start = 1\r\n");
  test::TempFolder elsewhere;
  test::WriteAll(elsewhere.path() / "rtqdev.ini", {'x', '\r', '\n'});
  const std::filesystem::path current = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string&) { return "start = 2\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  std::filesystem::current_path(current);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "start = 1\r\n");
  EXPECT_EQ(Settings(), "start = 2\r\n");
  EXPECT_EQ(test::ReadAll(elsewhere.path() / "rtqdev.ini"), (std::vector<std::uint8_t>{'x', '\r', '\n'}));
}

TEST_F(HardwarePartTest, AFailedWriteKeepsRunningAndTheOldFile) {
  const std::string before = "[line]\r\ndelay = 3\r\n";
  WriteSettings(before);
  win.boxAnswers = {IDOK};
  // More than the 1024 bytes this process may write now.
  SaveWith([](const std::string& text) { return text + "; " + std::string(1500, 'x') + "\r\n"; });
  CancelDialog();
  {
    FileSizeLimit limit(1024);
    ops.Command(CM_DEVICE_SETTINGS);
  }
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[1].text.find(SettingsPath().string()), std::string::npos);
  EXPECT_NE(win.boxes[1].text.find("File too large"), std::string::npos);
  EXPECT_EQ(win.boxes[1].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(FilesInFolder(), 1u);
  // The operator is back at the text as edited, and nothing was reloaded.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text.size(), before.size() + 2 + 1500 + 2);
  EXPECT_TRUE(DeviceCalls().empty());
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(HardwarePartTest, AFileThatCannotBeReadIsNamed) {
  std::filesystem::create_directory(SettingsPath());
  win.boxAnswers = {IDOK};
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[1].text.find(SettingsPath().string() + ": it is a folder"), std::string::npos);
  EXPECT_TRUE(win.dialogsRun.empty());
  EXPECT_TRUE(DeviceCalls().empty());
  EXPECT_EQ(ops.repaints, 1);
}

// 41 lines of 48 characters with CR LF: 2050 characters, one line more than the buffer.
std::string LongSettings() {
  std::string text;
  for (int i = 0; i < 41; ++i) text += "; " + std::string(46, static_cast<char>('a' + i % 26)) + "\r\n";
  return text;
}

TEST_F(HardwarePartTest, ALongerFileIsShownCutAndSavedOnlyWhenTheOperatorSaysSo) {
  const std::string before = LongSettings();
  WriteSettings(before);
  const std::string first40 = before.substr(0, 2000);
  win.boxAnswers = {IDOK, IDNO};  // notice 100, then No to cutting the file
  SaveWith([](const std::string& text) { return text; });
  CancelDialog();
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, first40);
  EXPECT_EQ(shown[0].note,
            "rtqdev.ini is longer than 2000 characters: only its start is shown. Saving would cut the file to the "
            "text shown.");
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].caption, "Hardware calibration");
  EXPECT_EQ(win.boxes[1].style, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  EXPECT_EQ(shown[1].text, first40);  // back at the text, which stays cut
  EXPECT_EQ(Settings(), before);
  EXPECT_TRUE(DeviceCalls().empty());

  win.boxAnswers = {IDOK, IDYES};
  SaveWith([](const std::string& text) { return text; });
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(Settings(), first40);
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)"}));
}

TEST_F(HardwarePartTest, ATextLongerThanTheBufferIsNotSaved) {
  WriteSettings("a = 1\r\n");
  win.boxAnswers = {IDOK};
  // 1993 + 7 characters are the most; the first edit is one more.
  SaveWith([](const std::string& text) { return text + std::string(1994, 'x'); });
  SaveWith([](const std::string& text) { return text.substr(0, 2000); });
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].text,
            "The text holds 2001 characters, and at most 2000 can be saved (a line break counts as two). Nothing has "
            "been written.");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text.size(), 2001u);
  EXPECT_EQ(Settings(), "a = 1\r\n" + std::string(1993, 'x'));
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)"}));
}

TEST_F(HardwarePartTest, ALatinOneFileKeepsItsBytesAndRefusesWhatItCannotHold) {
  WriteSettings(
      "; t = 25 \xB0"
      "C\r\ndelay = 3\r\n");
  win.boxAnswers = {IDOK};
  SaveWith([](const std::string& text) { return text + "; 5 \xE2\x82\xAC\r\n"; });
  SaveWith([](const std::string& text) { return text.substr(0, text.find("; 5")) + "stages = 4\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text,
            "; t = 25 \xC2\xB0"
            "C\r\ndelay = 3\r\n");
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].text,
            "Line 3 holds a character that rtqdev.ini cannot hold: the file is Latin-1 text. Nothing has been "
            "written.");
  EXPECT_EQ(Settings(),
            "; t = 25 \xB0"
            "C\r\ndelay = 3\r\nstages = 4\r\n");
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)"}));
}

// --- What the library cannot use in its settings ------------------------------------

constexpr const char* kCommaComplaint =
    "line 2, concentration = 0,00005: a number is written with a decimal point, not a comma; the default is used";

TEST_F(HardwarePartTest, AComplaintAfterSavingIsToldWholeAndOffersToEditAgain) {
  WriteSettings("[sample]\r\nconcentration = 0.00005\r\n");
  device.settingsComplaints = {kCommaComplaint};
  win.boxAnswers = {IDOK, IDYES};  // the notice, then "edit again"
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0,00005\r\n"; });
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0.00005\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "[sample]\r\nconcentration = 0,00005\r\n");  // the file as written
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].text, std::string("The measuring system cannot use all of its settings in rtqdev.ini:\n\n") +
                                   kCommaComplaint + "\n\nEdit the settings again?");
  EXPECT_EQ(win.boxes[1].caption, "Hardware calibration");
  EXPECT_EQ(win.boxes[1].style & MB_BUTTONS, static_cast<unsigned>(MB_YESNO));
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)", "DevReload()", "DevGetInfo(3,0)"}));
  EXPECT_EQ(Settings(), "[sample]\r\nconcentration = 0.00005\r\n");
  EXPECT_EQ(ops.repaints, 1);
}

TEST_F(HardwarePartTest, NoToTheComplaintLeavesTheFileAsWritten) {
  WriteSettings("[sample]\r\n");
  device.settingsComplaints = {kCommaComplaint};
  win.boxAnswers = {IDOK, IDNO};
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0,00005\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(Settings(), "[sample]\r\nconcentration = 0,00005\r\n");
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevGetInfo(3,0)"}));
}

TEST_F(HardwarePartTest, AtStartUpAComplaintIsToldAndYesOpensTheSettings) {
  WriteSettings("[sample]\r\nconcentration = 0,00005\r\n");
  // Nothing to tell: nothing shown.
  part.CheckDeviceSettings();
  EXPECT_TRUE(win.boxes.empty());
  EXPECT_EQ(DeviceCalls(), Calls{"DevGetInfo(3,0)"});
  EXPECT_EQ(ops.repaints, 0);

  device.log->Clear();
  device.settingsComplaints = {kCommaComplaint};
  win.boxAnswers = {IDNO};
  part.CheckDeviceSettings();
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find(kCommaComplaint), std::string::npos);
  EXPECT_TRUE(shown.empty());

  // Yes opens the settings at once (the warning notice is for the menu's way in).
  win.boxes.clear();
  device.log->Clear();
  device.settingsComplaints = {kCommaComplaint};
  win.boxAnswers = {IDYES};
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0.00005\r\n"; });
  part.CheckDeviceSettings();
  EXPECT_EQ(win.boxes.size(), 1u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "[sample]\r\nconcentration = 0,00005\r\n");
  EXPECT_EQ(Settings(), "[sample]\r\nconcentration = 0.00005\r\n");
  EXPECT_EQ(DeviceCalls(), (Calls{"DevGetInfo(3,0)", "DevReload()", "DevGetInfo(3,0)"}));
}

// --- A driver that takes long over its reload ----------------------------------------

// The device thread's answers, kept for the test's thread to run as the program's come
// back on the window's thread.
class ThreadAnswers final : public ReadingLoops {
 public:
  explicit ThreadAnswers(DeviceThread& thread) : thread_(thread) {}
  void StartReadingLoop(std::uint64_t, double, std::int32_t, ReadingDone) override { ADD_FAILURE() << "no run here"; }
  void Cancel(std::uint64_t) override {}
  void Post(std::function<void(DeviceLibrary&)> work) override { thread_.Post(std::move(work)); }
  void Ask(std::function<std::string(DeviceLibrary&)> question,
           std::function<void(const std::string&)> answer) override {
    thread_.Post([inbox = inbox_, question = std::move(question), answer = std::move(answer)](DeviceLibrary& d) {
      std::string text = question(d);
      const std::lock_guard lock(inbox->mutex);
      inbox->ready.push_back([answer, text = std::move(text)] { answer(text); });
      inbox->came.notify_one();
    });
  }
  double BusyForMs() const override { return thread_.BusyForMs(); }
  // Runs the answers that came, waiting at most wait for the first; false when none came.
  bool RunAnswers(std::chrono::milliseconds wait) {
    std::deque<std::function<void()>> ready;
    {
      std::unique_lock lock(inbox_->mutex);
      inbox_->came.wait_for(lock, wait, [this] { return !inbox_->ready.empty(); });
      ready.swap(inbox_->ready);
    }
    for (auto& run : ready) run();
    return !ready.empty();
  }

 private:
  struct Inbox {
    std::mutex mutex;
    std::condition_variable came;
    std::deque<std::function<void()>> ready;
  };
  DeviceThread& thread_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
};

// Where the driver's reload waits until the test lets it end.
class Gate {
 public:
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void Pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct ReloadCase {
  const char* name;
  bool slow;  // the reload lasts until the test opens the gate, longer than kAnswerWait
};
void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

// The part over a device thread in front of a recording device whose reload waits at a
// gate: the program's way, with the window's thread played by the test's.
class SlowReloadTest : public HardwareRig, public ::testing::WithParamInterface<ReloadCase> {
 protected:
  SlowReloadTest() : part(ws, ports, ops, *thread, answers, MonotonicClock()) {
    WriteSettings("[sample]\r\nconcentration = 0.00005\r\n");
    part.Register(ops.table);
  }
  std::unique_ptr<DeviceThread> MakeThread() {
    auto recording = std::make_unique<test::RecordingDevice>(log);
    recording->settingsComplaints = {kCommaComplaint};
    recording->onReload = [gate = gate] { gate->Pass(); };
    if (!GetParam().slow) gate->Open();
    return std::make_unique<DeviceThread>(std::move(recording), MonotonicClock());
  }
  ~SlowReloadTest() override {
    gate->Open();
    thread->Shutdown();
  }
  // A slow driver is still in its reload: nothing has come back, and the window's thread
  // is free. Once it has held the reload past kAnswerWait, the gate opens.
  void EndTheReload() {
    if (!GetParam().slow) return;
    EXPECT_EQ(win.boxes.size(), 1u);  // the notice; the complaint comes later
    EXPECT_FALSE(answers.RunAnswers(std::chrono::milliseconds(0)));
    EXPECT_TRUE(part.reloading());
    std::this_thread::sleep_for(DeviceThread::kAnswerWait + std::chrono::milliseconds(100));
    gate->Open();
  }
  // Runs the answers as they come until done() holds, for kPatience at most.
  bool AnswersUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done() && std::chrono::steady_clock::now() < end) answers.RunAnswers(std::chrono::milliseconds(50));
    return done();
  }
  static constexpr std::chrono::seconds kPatience{10};

  std::shared_ptr<test::CallLog> log = std::make_shared<test::CallLog>();
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::unique_ptr<DeviceThread> thread = MakeThread();
  ThreadAnswers answers{*thread};
  HardwarePart part;
};

TEST_P(SlowReloadTest, TheComplaintIsToldOnceTheReloadIsOverAndYesEditsAgain) {
  win.boxAnswers = {IDOK, IDYES};  // the notice, then "edit again"
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0,00005\r\n"; });
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0.00005\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  EndTheReload();

  ASSERT_TRUE(AnswersUntil([this] { return win.boxes.size() >= 2; }));
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[1].text, std::string("The measuring system cannot use all of its settings in rtqdev.ini:\n\n") +
                                   kCommaComplaint + "\n\nEdit the settings again?");
  // Yes opened the file as written; its second reload has nothing to tell.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "[sample]\r\nconcentration = 0,00005\r\n");
  ASSERT_TRUE(AnswersUntil([this] { return !part.reloading(); }));
  EXPECT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(ops.repaints, 1);
  EXPECT_EQ(Settings(), "[sample]\r\nconcentration = 0.00005\r\n");
  EXPECT_EQ(log->Calls(), (Calls{"DevReload()", "DevGetInfo(3,0)", "DevReload()", "DevGetInfo(3,0)"}));
}

// At start-up the driver may be busy as long (here with a reload asked before).
TEST_P(SlowReloadTest, AtStartUpTheComplaintIsToldOnceTheDriverAnswers) {
  thread->DevReload();
  win.boxAnswers = {IDNO};
  part.CheckDeviceSettings();
  if (GetParam().slow) {
    EXPECT_TRUE(win.boxes.empty());
    std::this_thread::sleep_for(DeviceThread::kAnswerWait + std::chrono::milliseconds(100));
    EXPECT_TRUE(win.boxes.empty());
    gate->Open();
  }
  ASSERT_TRUE(AnswersUntil([this] { return !win.boxes.empty(); }));
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_NE(win.boxes[0].text.find(kCommaComplaint), std::string::npos);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ops.repaints, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SlowReloadTest,
                         ::testing::Values(ReloadCase{"quick", false}, ReloadCase{"slow", true}),
                         [](const ::testing::TestParamInfo<ReloadCase>& param) {
                           return std::string(param.param.name);
                         });

// A second edit while the first reload is still under way: only the answer about the file
// as it is now is told.
TEST_F(HardwarePartTest, AnAnswerOvertakenByALaterReloadIsDropped) {
  WriteSettings("[sample]\r\n");
  device.settingsComplaints = {kCommaComplaint, ""};
  loops.holdAnswers = true;
  win.boxAnswers = {IDOK, IDOK};
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0,00005\r\n"; });
  SaveWith([](const std::string&) { return "[sample]\r\nconcentration = 0.00005\r\n"; });
  ops.Command(CM_DEVICE_SETTINGS);
  ops.Command(CM_DEVICE_SETTINGS);
  EXPECT_TRUE(part.reloading());
  loops.AnswerAsked();
  EXPECT_EQ(win.boxes.size(), 2u);  // the two notices alone
  EXPECT_FALSE(part.reloading());
  EXPECT_EQ(DeviceCalls(), (Calls{"DevReload()", "DevReload()", "DevGetInfo(3,0)", "DevGetInfo(3,0)"}));
}

}  // namespace
}  // namespace marvane
