// The driver procedure of DUMMY.DRV: its state, the answer to each message
// and the debug lines. Qt-free; the module wraps one instance behind
// DriverProc, tests build their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "driver/io_card.h"

namespace tavo::driver {

inline constexpr uint16_t kDefaultIoAddress = 0x300;

// Shared by every client of the module. Atomic because the engine may call
// from its run thread while the dialog changes the flag on the GUI thread.
struct DriverState {
    std::atomic<bool> debug{false};
    std::atomic<uint16_t> ioAddress{0};
    std::atomic<bool> bootFlag{false};
};

// "PORTDRV: <label>\tlParam1 = xxxxxxxx, lParam2 = xxxxxxxx\n\r".
std::string formatDebugLine(std::string_view label, int32_t lParam1, int32_t lParam2);

// A flag as "DebugMsgs" and "LoadAtBoot" hold it: on unless the value starts
// with "0" (so an empty value is on).
bool flagFromValue(std::string_view value);

// "Adress" read as a number (decimal, or hexadecimal after "0x"); a value that
// is no number or does not fit the 16-bit address gives 0x300.
uint16_t ioAddressFromValue(std::string_view value);

class PortDriver {
public:
    // Receives each debug line whole.
    using DebugSink = std::function<void(std::string_view)>;
    // Shows the configuration dialog: 1 after OK, 0 after Cancel, -1 when it
    // cannot be shown.
    using ConfigureRunner = std::function<int32_t(PortDriver&)>;

    PortDriver(DebugSink sink, IoCard& card, ConfigureRunner configure);

    int32_t driverProc(uint32_t driverId, uint16_t driverHandle, uint16_t message, int32_t lParam1, int32_t lParam2);

    // What the module's exit routine does when it is unloaded.
    int32_t unload();

    DriverState& state() { return state_; }
    const DriverState& state() const { return state_; }

private:
    void debugLine(std::string_view label, int32_t lParam1, int32_t lParam2);
    void load();
    void install();
    void remove();
    int32_t request(int32_t lParam1, int32_t lParam2);

    DriverState state_;
    DebugSink sink_;
    IoCard& card_;
    ConfigureRunner configure_;
};

}  // namespace tavo::driver
