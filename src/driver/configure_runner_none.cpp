// The configure runner of a build without Qt: there is no window system to
// show the dialog on.
#include "driver/configure_runner.h"

namespace tavo::driver {

int32_t runConfigureDialog(DriverState&, void*) { return -1; }

}  // namespace tavo::driver
