/*
 * Opens driver libraries from disk with OpenDeviceLibrary and calls them through the DeviceLibrary
 * it returns. The simulation shows a whole session, from readiness and claim through a reading to
 * release. The echo driver answers with its own arguments, so the numbers and texts that come back
 * show what crossed the interface. A library that cannot be used must give an empty pointer and a
 * reason in error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "device/device_thread.h"
#include "drivers/loader/device_factory.h"
#include "fake_clock.h"
#include "test_support.h"

namespace marvane {
namespace {

using test::TempFolder;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DriverLibrary, TheSimulationLoadsAsADriver) {
  TempFolder work, claims;
  // The driver keeps its claim in the runtime folder; this one is the test's own.
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1), 0);
  // Starts out filled to show that a successful open clears it.
  std::string error = "stale";
  std::unique_ptr<DeviceLibrary> device = OpenDeviceLibrary(SIMULATED_DRIVER, work.path(), error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::filesystem::exists(work.path() / "rtqdev.ini"));

  EXPECT_EQ(device->DevQuery(TimerModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(device->DevQuery(PotentialMeterModule, kReadinessRequest), kReadyAnswer);
  EXPECT_EQ(device->DevGetInfo(kModuleTextSelector, 20.0), "Simulated meter");
  EXPECT_EQ(device->DevGetInfo(kOwnerSelector, 0.0), "");
  EXPECT_EQ(device->DevSetInfo(kOwnerSelector, kOwnerName), "Marvane");
  EXPECT_TRUE(std::filesystem::exists(claims.path() / "marvane" / "marvane-device.claim"));
  device->DevSetParameter(kMeterSetupParameter, kMeterSetupValue);
  device->DevSetParameter(kInputRangeParameter, 1.5);
  device->DevWriteValue(ValveControllerModule, 1);
  // The reading is started by a write to the meter and only then fetched by DevReadValue, so the
  // two calls belong in this order.
  device->DevWriteValue(PotentialMeterModule, kStartReading);
  // The carrier's baseline: 0 V give or take the noise (0.1 mV rms) and a few seconds' drift.
  EXPECT_NEAR(device->DevReadValue(PotentialMeterModule), 0.0, 0.002);
  device->DevReload();
  EXPECT_EQ(device->DevSetInfo(kOwnerSelector, ""), "");
  device.reset();
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(DriverLibrary, CallsAndTextsPassTheInterface) {
  TempFolder work;
  std::string error;
  std::unique_ptr<DeviceLibrary> device = OpenDeviceLibrary(ECHO_DRIVER, work.path(), error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(device->DevQuery(24, 5.0), 34.0);  // the test driver answers 2 × request + module
  EXPECT_EQ(device->DevGetInfo(7, 0.0), work.path().string());
  EXPECT_EQ(device->DevGetInfo(2, 0.0), "info 2 0");
  EXPECT_EQ(device->DevGetInfo(1, 25.0), "info 1 25");
  EXPECT_EQ(device->DevGetInfo(8, 0.0), "short");  // its length said 505
  // Texts are held to 255 bytes on their way through the interface.
  EXPECT_EQ(device->DevGetInfo(9, 0.0), std::string(255, 'x'));
  EXPECT_EQ(device->DevSetInfo(2, "Marvane"), "2:Marvane");
  EXPECT_EQ(device->DevSetInfo(2, ""), "2:");
  // The limit covers the whole answer: the two characters of "2:" and 253 of the 300 sent make
  // 255.
  EXPECT_EQ(device->DevSetInfo(2, std::string(300, 'y')), ("2:" + std::string(253, 'y')));
  device->DevWriteValue(25, 5);
  // Request 99 returns a number made from the last write, here 25 × 1000 + 5, which shows that
  // module and value arrived in the right places.
  EXPECT_EQ(device->DevQuery(99, 0.0), 25005.0);
  device->DevSetParameter(45, 1.5);
  EXPECT_EQ(device->DevQuery(99, 0.0), 46.0);  // int(45 + 1.5)
  EXPECT_EQ(device->DevReadValue(20), 0.2);
  device->DevReload();
  device->DevReload();
  EXPECT_EQ(device->DevQuery(98, 0.0), 2.0);
}

TEST(DriverLibrary, ADriverRunsOnTheDeviceThread) {
  TempFolder work;
  test::FakeClock clock;
  std::string error;
  // The driver is handed over to the thread object, which answers the same calls: 2 × 5 + 20 = 30
  // on the next line.
  auto thread = std::make_unique<DeviceThread>(OpenDeviceLibrary(ECHO_DRIVER, work.path(), error), clock);
  EXPECT_EQ(thread->DevQuery(20, 5.0), 30.0);
  EXPECT_EQ(thread->DevSetInfo(2, "Marvane"), "2:Marvane");
  thread.reset();  // closes the driver and unloads it on its thread
}

TEST(DriverLibrary, WhatIsNotADriverIsRefusedWithItsReason) {
  TempFolder work;
  // The name ends in .so, so it must be refused for being a folder and not for its name.
  std::filesystem::create_directory(work.path() / "folder.so");
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  const Case cases[] = {
      {"", "no device library named"},
      {work.path() / "missing.so", "No such file"},
      {work.path() / "folder.so", "not a file"},
      {ECHO_DRIVER "-not-there", "No such file"},
      {NO_ENTRY_DRIVER, "no marvane_driver_entry"},
      {WRONG_VERSION_DRIVER, "version 2, this program needs 1"},
      {work.path() / "rtqdev.ini", "cannot load"},
  };
  // The file exists but is plain text, so this case gets past the check for a missing file and
  // fails at the loading itself.
  std::ofstream(work.path() / "rtqdev.ini") << "[sample]\n";
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenDeviceLibrary(c.path, work.path(), error)) << c.path;
    EXPECT_TRUE(Contains(error, c.reason)) << error;
  }
}

TEST(DriverLibrary, ABareNameIsTakenInTheCurrentFolderNeverSearched) {
  // The C library is found by every search, but not as a file of this folder.
  TempFolder work;
  const std::filesystem::path here = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it has to be put back at the end for the
  // tests that follow.
  std::filesystem::current_path(work.path());
  std::string error;
  EXPECT_FALSE(OpenDeviceLibrary("libc.so.6", error));
  EXPECT_TRUE(Contains(error, "No such file")) << error;
  // A driver copied here is loaded by its bare name, and opened for this folder.
  std::filesystem::copy_file(ECHO_DRIVER, work.path() / "echo.so");
  std::unique_ptr<DeviceLibrary> device = OpenDeviceLibrary("echo.so", error);
  EXPECT_TRUE(device) << error;
  // An if and not an ASSERT: returning from the test here would skip the line that restores the
  // current folder.
  if (device) {
    EXPECT_EQ(std::filesystem::path(device->DevGetInfo(7, 0.0)), work.path());
  }
  device.reset();
  std::filesystem::current_path(here);
}

TEST(DriverLibrary, ADriverThatCannotOpenSaysWhy) {
  TempFolder work;
  // The echo driver refuses to open for a folder of this name. Its own reason must come after the
  // loader's sentence in error, so the library loads and only its opening fails.
  std::filesystem::create_directory(work.path() / "refuse");
  std::string error;
  EXPECT_FALSE(OpenDeviceLibrary(ECHO_DRIVER, work.path() / "refuse", error));
  EXPECT_TRUE(Contains(error, "could not open the measuring system: refused by the test driver")) << error;
}

}  // namespace
}  // namespace marvane
