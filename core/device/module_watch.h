#pragma once
// What a run is told of the measuring system's modules beyond their readiness at the claim:
// a valve controller that does not take the valves' states (its writes failed or were not
// confirmed) and a potential meter slower than the method's period. Both are worded here,
// for the window and the tool alike.

#include <string>

#include "device/device_library.h"

namespace marvane {

// "" while the valve controller answers ready, else what the operator is told: "The valve
// board does not answer: " and the module's description, where the driver says what is
// wrong ("Connection timed out; Modbus tcp:192.168.1.7:502 unit 1, coils 0 to 7").
// Asks the device: on the device thread.
std::string ValveControllerFault(DeviceLibrary& device);

// "" when a meter that gives at most readingsPerSecond readings a second (0: not known)
// gives one each periodSeconds, else why points will be lost and what to change.
std::string SlowMeterWarning(double readingsPerSecond, double periodSeconds);

// The same for the device's meter (DevQuery(PotentialMeterModule, kReadingRateRequest)).
std::string SlowMeterWarning(DeviceLibrary& device, double periodSeconds);

}  // namespace marvane
