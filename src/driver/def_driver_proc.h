// The platform's default driver procedure: the answer to every message a
// driver does not handle itself.
#pragma once

#include <cstdint>

namespace tavo::driver {

// No installable-driver manager stands behind our drivers, so there is
// nothing to pass the message on to; the answer is 0 ("not handled").
int32_t DefDriverProc(uint32_t driverId, uint16_t driverHandle, uint16_t message, int32_t lParam1, int32_t lParam2);

}  // namespace tavo::driver
