// What a run is told of its modules: the words for a valve controller that does not take
// the valves' states, and for a meter slower than the method's period.

#include "device/module_watch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "recording_device.h"

namespace marvane {
namespace {

TEST(ValveControllerFault, IsNothingWhileReadyElseTheBoardsOwnWords) {
  struct Case {
    double readiness;
    const char* description;
    const char* told;
  };
  const Case cases[] = {
      {kReadyAnswer, "Connection timed out; Modbus tcp:10.0.0.7:502", ""},
      {0.0, "Connection timed out; Modbus tcp:10.0.0.7:502 unit 1, coils 0 to 7",
       "The valve board does not answer: Connection timed out; Modbus tcp:10.0.0.7:502 unit 1, coils 0 to 7"},
      {10.999, "No valve controller", "The valve board does not answer: No valve controller"},
      {0.0, "", "The valve board does not answer: the valve controller answers not ready"},
      // A maker's driver that describes its module in Latin-1.
      {0.0, "Ventilsteuerung gest\xf6rt", "The valve board does not answer: Ventilsteuerung gest\xc3\xb6rt"},
  };
  for (const Case& c : cases) {
    test::RecordingDevice device;
    device.queryAnswers[ValveControllerModule] = c.readiness;
    device.moduleTexts[ValveControllerModule] = c.description;
    EXPECT_EQ(ValveControllerFault(device), c.told) << c.description;
    // Readiness first; the description only for a controller that is not ready.
    const std::vector<std::string> calls = device.log->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "DevQuery(25,5)");
    EXPECT_EQ(calls.size(), c.readiness == kReadyAnswer ? 1u : 2u);
  }
}

TEST(SlowMeterWarning, TellsAMeterThatGivesFewerReadingsThanOneAPeriod) {
  struct Case {
    double rate, period;
    const char* told;  // "" when all is well
  };
  const Case cases[] = {
      {1, 0.1,
       "The potential meter gives a new reading only every 1 s, but the method's period is 0.1 s: each point "
       "waits for the meter, so points come late and some are lost. Set the meter to a faster rate, or the method "
       "to a period of 1 s or more."},
      {3, 0.3,
       "The potential meter gives a new reading only every 0.334 s, but the method's period is 0.3 s: each point "
       "waits for the meter, so points come late and some are lost. Set the meter to a faster rate, or the method "
       "to a period of 0.334 s or more."},
      {0.5, 1.5,
       "The potential meter gives a new reading only every 2 s, but the method's period is 1.5 s: each point "
       "waits for the meter, so points come late and some are lost. Set the meter to a faster rate, or the method "
       "to a period of 2 s or more."},
      {10, 0.1, ""},     // one reading a period, just
      {1000, 0.05, ""},  // the simulation's 1 ms conversion
      {1, 1, ""},
      {0, 0.1, ""},  // the driver does not know its rate
      {-3, 0.1, ""},
      {std::nan(""), 0.1, ""},
      {INFINITY, 0.1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SlowMeterWarning(c.rate, c.period), c.told) << c.rate << " " << c.period;
  // A period as the method stores it, a Real48 a hair off 0.1, against a meter of 10 a second.
  EXPECT_EQ(SlowMeterWarning(10.0, 0.10000000000002274), "");
  EXPECT_NE(SlowMeterWarning(9.99, 0.1), "");
}

TEST(SlowMeterWarning, AsksTheMeterForItsRate) {
  test::RecordingDevice device;
  device.readingRate = 2;
  EXPECT_NE(SlowMeterWarning(device, 0.1).find("only every 0.5 s"), std::string::npos);
  EXPECT_EQ(device.log->Calls(), std::vector<std::string>{"DevQuery(20,6)"});
  device.readingRate = 0;
  EXPECT_EQ(SlowMeterWarning(device, 0.1), "");
}

}  // namespace
}  // namespace marvane
