// Shows the configuration dialog for DRV_CONFIGURE and ConfigureDialog. The
// module is built with the Qt dialog, or, without Qt, with a runner that can
// never show one.
#pragma once

#include <cstdint>

#include "driver/port_driver.h"

namespace tavo::driver {

// Runs the dialog modally over `owner` (a QWidget, or null for none): 1 after
// OK, 0 after Cancel, -1 when no dialog can be shown here.
int32_t runConfigureDialog(DriverState& state, void* owner);

}  // namespace tavo::driver
