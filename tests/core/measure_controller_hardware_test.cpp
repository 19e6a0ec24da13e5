// The hardware commands joining the window's logic through RegisterHardwarePart.

#include <gtest/gtest.h>

#include "app/measure_controller.h"
#include "fake_window.h"
#include "recording_device.h"
#include "test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// Runs the hardware commands against a controller built without a device, before and after
// RegisterHardwarePart hands it one. Until then a command leaves no dialog, box or device call;
// afterwards it reaches the dialogs and the registered device, and a second registration throws.
// The fixture constructs, sizes and sets up the controller in that order, and leaves registering
// to the tests.
class ControllerHardwareTest : public ::testing::Test {
 protected:
  ControllerHardwareTest() : controller(host.ports(), dir.path()) {
    EXPECT_NE(controller.Construct().outcome, LoadOutcome::Failed);
    controller.OnSize(900, 600);
    controller.SetUp();
  }

  // Members are built in this order, and the controller's constructor takes the folder's path and
  // the window's ports, so both must stand before it.
  test::TempFolder dir;
  test::FakeWindow host;
  test::RecordingDevice device;
  MeasureController controller;
};

TEST_F(ControllerHardwareTest, TheCommandsWaitForTheDevice) {
  controller.Command(CM_MODULE_INFO);
  controller.Command(CM_HARDWARE_CALIBRATION);
  EXPECT_TRUE(host.dialogsRun.empty());
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(device.log->Calls().empty());
}

TEST_F(ControllerHardwareTest, RegisteredTheyReachTheDeviceAndTheStartUpFolder) {
  controller.RegisterHardwarePart(device);
  const int shownBefore = host.surfaceShown;
  controller.Command(CM_MODULE_INFO);
  EXPECT_EQ(host.dialogsRun, std::vector<std::string>{"MODULES"});
  EXPECT_EQ(device.log->Calls().size(), 6u);
  EXPECT_GT(host.surfaceShown, shownBefore);  // the graph repainted after the dialog

  test::WriteAll(dir.path() / "rtqdev.ini", {'a', '\n'});
  // Clears the calls of the module dialog, so that the reload must be the sole call logged below.
  device.log->Clear();
  host.boxAnswers = {IDOK};
  host.dialogScripts["CALIBRATION"].push_back([](DialogFields& f) {
    dynamic_cast<CalibrationFields&>(f).text = "b\r\n";
    return true;
  });
  controller.Command(CM_HARDWARE_CALIBRATION);
  EXPECT_EQ(test::ReadAll(dir.path() / "rtqdev.ini"), (std::vector<std::uint8_t>{'b', '\n'}));
  EXPECT_EQ(device.log->Calls(), std::vector<std::string>{"DevReload()"});
}

TEST_F(ControllerHardwareTest, ASecondRegistrationIsRefusedAndTheFirstStays) {
  controller.RegisterHardwarePart(device);
  test::RecordingDevice other;
  EXPECT_THROW(controller.RegisterHardwarePart(other), std::logic_error);
  controller.Command(CM_MODULE_INFO);
  EXPECT_EQ(device.log->Calls().size(), 6u);
  EXPECT_TRUE(other.log->Calls().empty());
}

}  // namespace
}  // namespace marvane
