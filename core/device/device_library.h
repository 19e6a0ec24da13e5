#pragma once
// The measuring hardware as the program sees it: the seven operations of the device
// library. The simulated line, a maker's driver loaded at run time and the recording
// stand-in of the tests all implement this, and only the device thread calls it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace marvane {

// Module codes.
inline constexpr std::uint16_t PotentialMeterModule = 20;
inline constexpr std::uint16_t TimerModule = 24;
inline constexpr std::uint16_t ValveControllerModule = 25;
// DevWriteValue(SampleChangerModule, position) starts a move to the position;
// DevQuery(SampleChangerModule, kReadinessRequest) answers kReadyAnswer once it is there. A
// system without a changer answers not ready, and the program asks for the solution.
inline constexpr std::uint16_t SampleChangerModule = 26;

// DevQuery(module, kReadinessRequest) answers exactly kReadyAnswer when the module is ready.
inline constexpr double kReadinessRequest = 5.0;
inline constexpr double kReadyAnswer = 11.0;
// DevQuery(PotentialMeterModule, kReadingRateRequest): the most readings a second the meter
// gives (a reading waits for its next value), 0 when the library does not know. A loaded
// driver answers it through the optional member of its table; one without it answers 0.
inline constexpr double kReadingRateRequest = 6.0;

// DevGetInfo / DevSetInfo selectors: the description of a module (argument: the module
// code as a real) and the name of the program holding the system ("" when free).
inline constexpr std::uint16_t kModuleTextSelector = 1;
inline constexpr std::uint16_t kOwnerSelector = 2;
// DevGetInfo: what the library could not use in its settings file as it last read them
// (SettingsComplaintText), "" when it could use all of it. A loaded driver answers it
// through the optional member of its table; one without that member is not asked.
inline constexpr std::uint16_t kSettingsComplaintSelector = 3;

// DevSetParameter: 40 is sent with 20.0 before a run (its meaning belongs to the
// library); 45 sets the meter's input range in volts.
inline constexpr std::uint16_t kMeterSetupParameter = 40;
inline constexpr double kMeterSetupValue = 20.0;
inline constexpr std::uint16_t kInputRangeParameter = 45;

// DevWriteValue(PotentialMeterModule, kStartReading) starts a conversion that the next
// DevReadValue(PotentialMeterModule) returns, in volts.
inline constexpr std::uint8_t kStartReading = 0;

// The name this program claims the system with.
inline constexpr const char* kOwnerName = "Marvane";

// The device library's own settings, a text file in the start-up folder; Hardware
// calibration shows and rewrites it, and DevReload makes the library read it again.
inline constexpr const char* kDeviceSettingsFileName = "rtqdev.ini";

// Texts passed either way hold at most this many bytes.
inline constexpr std::size_t kDeviceTextLimit = 255;

class DeviceLibrary {
 public:
  virtual ~DeviceLibrary() = default;

  virtual double DevQuery(std::uint16_t module, double request) = 0;
  virtual void DevSetParameter(std::uint16_t parameter, double value) = 0;
  virtual std::string DevGetInfo(std::uint16_t selector, double argument) = 0;
  virtual std::string DevSetInfo(std::uint16_t selector, const std::string& text) = 0;
  virtual double DevReadValue(std::uint16_t module) = 0;
  virtual void DevWriteValue(std::uint16_t module, std::uint8_t value) = 0;
  virtual void DevReload() = 0;
};

}  // namespace marvane
