// What the configuration dialog shows when it opens and what its OK stores,
// decided without a window.
#pragma once

#include <cstdint>

#include "driver/port_driver.h"

namespace tavo::driver {

// The state of the dialog's choices. addressButton is the id of the checked
// radio button (1004..1014) or 0 when none is checked.
struct DialogChoices {
    bool debugMessages = false;
    bool loadAtBoot = false;
    int addressButton = 0;

    friend bool operator==(const DialogChoices&, const DialogChoices&) = default;
};

// The radio button of an address: 0x300..0x350 rounded down to the step of
// 8, else 0 (none).
int addressButtonFor(uint16_t address);

// The address a radio button stands for: 0x300 + 8 * (id - 1004).
uint16_t addressOfButton(int id);

// The choices on opening: the debug flag, "LoadAtBoot" from system.ini, the
// button of the current address.
DialogChoices initialChoices(const DriverState& state);

// OK: sets the debug flag, address and boot flag of `state` and writes
// "DebugMsgs", "Adress" and, when the boot choice changed, "LoadAtBoot" and
// the boot list. With no button checked the address stays as it was.
void applyOk(DriverState& state, const DialogChoices& choices);

}  // namespace tavo::driver
