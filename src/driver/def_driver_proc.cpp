// The default driver procedure.
#include "driver/def_driver_proc.h"

namespace tavo::driver {

int32_t DefDriverProc(uint32_t, uint16_t, uint16_t, int32_t, int32_t) { return 0; }

}  // namespace tavo::driver
