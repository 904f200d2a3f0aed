// The module's entry points: the load and unload routines and the exported
// DriverProc and ConfigureDialog, over the one driver instance of the module.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "driver/configure_runner.h"
#include "driver/drv_protocol.h"
#include "driver/io_card.h"
#include "driver/port_driver.h"

namespace {

using tavo::driver::PortDriver;

// One write per line, so lines from several threads or processes sharing
// standard error never interleave within a line.
void writeDebugLine(std::string_view line) {
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// The module description, in a section of its own where tools that list
// drivers can read it without loading the module.
[[gnu::used, gnu::section(".tavo.description")]] const char moduleDescription[] =
    "Foo[Bar]:This section makes no difference";

// Made and destroyed by the load and unload routines themselves rather than
// as static objects, whose order against those routines is not fixed.
tavo::driver::DummyCard* card = nullptr;
PortDriver* driver = nullptr;

__attribute__((constructor)) void libraryEntry() {
    card = new tavo::driver::DummyCard;
    driver = new PortDriver(writeDebugLine, *card,
                            [](PortDriver& d) { return tavo::driver::runConfigureDialog(d.state(), nullptr); });
}

__attribute__((destructor)) void libraryExit() {
    if (driver) driver->unload();
    delete driver;
    delete card;
    driver = nullptr;
    card = nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DriverProc(uint32_t driverId, uint16_t driverHandle, uint16_t message,
                                                          int32_t lParam1, int32_t lParam2) {
    if (!driver) return 0;
    try {
        return driver->driverProc(driverId, driverHandle, message, lParam1, lParam2);
    } catch (...) {
        // Nothing may cross the C boundary; a failure inside is "not handled".
        return 0;
    }
}

__attribute__((visibility("default"))) int32_t ConfigureDialog(void* owner) {
    if (!driver) return -1;
    try {
        return tavo::driver::runConfigureDialog(driver->state(), owner);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&DriverProc), TavoDriverProc>);
static_assert(std::is_same_v<decltype(&ConfigureDialog), TavoConfigureDialog>);
