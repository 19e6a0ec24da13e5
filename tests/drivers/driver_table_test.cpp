// The C table a driver of this project exports: no exception ever leaves it into the
// program, and a call that throws answers as a driver that does not answer.

#include "drivers/shared/driver_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "test_support.h"

namespace marvane {
namespace {

// Every operation throws; Open throws too when the folder says so.
class ThrowingDevice final : public SettingsDevice {
 public:
  explicit ThrowingDevice(const std::filesystem::path& claims) : SettingsDevice(claims, CurrentProcessMark()) {}
  double DevQuery(std::uint16_t, double) override { throw std::runtime_error("query"); }
  void DevSetParameter(std::uint16_t, double) override { throw std::runtime_error("parameter"); }
  double DevReadValue(std::uint16_t) override { throw std::runtime_error("read"); }
  void DevWriteValue(std::uint16_t, std::uint8_t) override { throw std::runtime_error("write"); }
  void DevReload() override { throw 42; }  // not even a std::exception
  std::optional<SettingsComplaint> SettingsFault() const override { throw std::runtime_error("complaint"); }

 protected:
  std::string ModuleText(std::uint16_t) const override { throw std::bad_alloc(); }
};

std::unique_ptr<SettingsDevice> MakeThrowing(const std::filesystem::path& folder) {
  if (folder.filename() == "refuse") throw 7;
  return std::make_unique<ThrowingDevice>(folder / "claims");
}

TEST(DriverTable, ACallThatThrowsGivesTheNoAnswerValue) {
  test::TempFolder folder;
  const MarvaneDriverTable* table = DriverTableOf<MakeThrowing>();
  char error[64] = "";
  MarvaneDriver* driver = table->open(folder.path().c_str(), error, sizeof error);
  ASSERT_NE(driver, nullptr) << error;

  EXPECT_EQ(table->query(driver, PotentialMeterModule, kReadinessRequest), 0.0);
  EXPECT_TRUE(std::isnan(table->read_value(driver, PotentialMeterModule)));
  char text[MARVANE_DRIVER_TEXT_CAPACITY] = "x";
  EXPECT_EQ(table->get_info(driver, kModuleTextSelector, PotentialMeterModule, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  MarvaneSettingsComplaint complaint{};
  EXPECT_EQ(table->settings_complaint(driver, &complaint), 0);
  table->set_parameter(driver, kInputRangeParameter, 1.5);
  table->write_value(driver, ValveControllerModule, 3);
  table->reload(driver);
  // The owner is the claim, which does not throw: the table still works after the throws.
  const char owner[] = "Marvane";
  EXPECT_EQ(table->set_info(driver, kOwnerSelector, owner, sizeof owner - 1, text, sizeof text), sizeof owner - 1);
  EXPECT_STREQ(text, owner);
  table->close(driver);
}

TEST(DriverTable, AnOpenThatThrowsAnythingIsRefusedWithAReason) {
  test::TempFolder folder;
  const std::filesystem::path refuse = folder.path() / "refuse";
  std::filesystem::create_directory(refuse);
  char error[64] = "";
  EXPECT_EQ(DriverTableOf<MakeThrowing>()->open(refuse.c_str(), error, sizeof error), nullptr);
  EXPECT_STREQ(error, "the driver failed to open");
}

}  // namespace
}  // namespace marvane
