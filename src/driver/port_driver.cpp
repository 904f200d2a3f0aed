// The messages of the installable-driver interface and their answers.
#include "driver/port_driver.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "driver/boot_list.h"
#include "driver/def_driver_proc.h"
#include "driver/drv_protocol.h"
#include "driver/system_ini.h"

namespace tavo::driver {

namespace {

// load, install and remove all go through this one section name, so a change here leaves existing
// settings behind under the old name.
constexpr std::string_view kSection = "Dummy";

}  // namespace

std::string formatDebugLine(std::string_view label, int32_t lParam1, int32_t lParam2) {
    char numbers[64];
    // Each value passes through uint32_t first because long may be 64 bits wide: -1 must print as
    // ffffffff, not as sixteen digits. The finished text is 41 characters plus the terminator,
    // well within the buffer.
    std::snprintf(numbers, sizeof numbers, "\tlParam1 = %08lx, lParam2 = %08lx\n\r",
                  static_cast<unsigned long>(static_cast<uint32_t>(lParam1)),
                  static_cast<unsigned long>(static_cast<uint32_t>(lParam2)));
    std::string line = "PORTDRV: ";
    line += label;
    line += numbers;
    return line;
}

// The empty test must come first, since front() on an empty view is undefined. Only the first
// character counts: "0" and "0abc" are off, "1" and "no" are on.
bool flagFromValue(std::string_view value) { return value.empty() || value.front() != '0'; }

uint16_t ioAddressFromValue(std::string_view value) {
    // As the profile functions read numbers: "0x" with at least one hex
    // digit is hexadecimal, anything else decimal as far as digits go.
    const char* first = value.data();
    const char* last = value.data() + value.size();
    int base = 10;
    // A bare "0x" stays decimal: the digit 0 is read, parsing stops at the x, and the address
    // becomes 0 rather than the default.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(value[2]))) {
        first += 2;
        base = 16;
    }
    unsigned long address = 0;
    const auto [end, ec] = std::from_chars(first, last, address, base);
    // from_chars skips no blanks and takes no minus sign for an unsigned type, so " 768" and "-5"
    // end up at the default, as does 70000 for its size. Trailing text is ignored: "12abc" gives
    // 12.
    if (ec != std::errc() || end == first || address > 0xFFFF) return kDefaultIoAddress;
    return static_cast<uint16_t>(address);
}

// The card is kept by reference, so it has to outlive the driver; libraryExit therefore deletes
// the driver first. No settings are read here, which leaves debug off until DRV_LOAD arrives.
PortDriver::PortDriver(DebugSink sink, IoCard& card, ConfigureRunner configure)
    : sink_(std::move(sink)), card_(card), configure_(std::move(configure)) {}

void PortDriver::debugLine(std::string_view label, int32_t lParam1, int32_t lParam2) {
    // Relaxed order is enough because the flag stands alone and no other data is published through
    // it.
    if (!state_.debug.load(std::memory_order_relaxed)) return;
    sink_(formatDebugLine(label, lParam1, lParam2));
    // The label is compared exactly, so the call in driverProc must keep passing it without the
    // trailing tab that other labels carry. With lParam1 = 2 the DRVEA_ABNORMALEXIT line follows
    // the ordinary one.
    if (label == "DRV_EXITAPPLICATION" && (static_cast<uint32_t>(lParam1) >> 16) == 0) {
        if (lParam1 == DRVEA_NORMALEXIT) sink_("\t\tDRVEA_NORMALEXIT\n\r");
        if (lParam1 == DRVEA_ABNORMALEXIT) sink_("\t\tDRVEA_ABNORMALEXIT\n\r");
    }
}

void PortDriver::load() {
    state_.debug = flagFromValue(readIniString(kSection, "DebugMsgs", "0", 255));
    // 768 is 0x300 in decimal, so a missing key gives the same address as an unusable value does
    // in ioAddressFromValue.
    state_.ioAddress = ioAddressFromValue(readIniString(kSection, "Adress", "768", 255));
}

void PortDriver::install() {
    // A failed write is not reported: the old driver ignored it too, and the
    // driver set-up has no way to show it.
    writeIniString(kSection, "DebugMsgs", "0");
    // Existing values of both keys are overwritten. The flag in state_ stays as it is; the stored
    // "0" takes effect at the next load.
    writeIniString(kSection, "LoadAtBoot", "0");
}

void PortDriver::remove() {
    // The result is ignored, so the boot list is updated even when the section could not be
    // deleted.
    deleteIniSection(kSection);
    updateBootList(BootListChange::Remove);
}

int32_t PortDriver::request(int32_t lParam1, int32_t lParam2) {
    const auto bits = static_cast<uint32_t>(lParam1);
    // Any bit in the upper half refuses the request before the card is touched, which covers every
    // negative lParam1. Otherwise 0x0203 splits into code 0x02 and channel 3, and lParam2 is
    // written to that channel.
    if ((bits >> 16) != 0) return 0;
    const auto channel = static_cast<uint8_t>(bits & 0xFF);
    switch ((bits >> 8) & 0xFF) {
        case TAVO_REQ_ANALOG_IN:
            return card_.readAnalogInput(channel);
        case TAVO_REQ_ANALOG_OUT:
            return card_.writeAnalogOutput(channel, lParam2);
        case TAVO_REQ_DIGITAL_IN:
            return card_.readDigitalInput(channel);
        case TAVO_REQ_DIGITAL_OUT:
            return card_.writeDigitalOutput(channel, lParam2);
        case TAVO_REQ_COUNTER_IN:
            return card_.readCounter(channel);
        case TAVO_REQ_RESET:
            return card_.resetCard();
        case 0x10:
        case 0x20:
        case 0x30:
        case 0x40:
        case 0x50:
            return 0;  // accepted, no action
        default:
            return 0;
    }
}

int32_t PortDriver::driverProc(uint32_t driverId, uint16_t driverHandle, uint16_t message, int32_t lParam1,
                               int32_t lParam2) {
    switch (message) {
        case DRV_LOAD:
            // Settings come first because debugLine tests the flag that load sets; in the other
            // order the two lines below would follow the previous flag.
            load();
            debugLine("TAVO Driver DUMMY\t", 0, 0);
            debugLine("DRV_LOAD\t", lParam1, lParam2);
            return 1;
        case DRV_ENABLE:
            // The old driver page-locked its code and data segments here so
            // they could be reached at interrupt time. A shared library has no
            // movable segments: nothing to lock, and the code segment always
            // counts as found.
            debugLine("DRV_ENABLE\t", lParam1, lParam2);
            return 1;
        case DRV_OPEN:
            debugLine("DRV_OPEN\t", lParam1, lParam2);
            // DriverLink::open takes 0 as a refusal and any other answer as the driver identifier,
            // so this 1 comes back as driverId in later messages.
            return 1;
        case DRV_CLOSE:
            debugLine("DRV_CLOSE\t", lParam1, lParam2);
            return 1;
        case DRV_DISABLE:
            // Counterpart of DRV_ENABLE: nothing was locked, nothing to unlock.
            debugLine("DRV_DISABLE\t", lParam1, lParam2);
            return 1;
        case DRV_FREE:
            debugLine("DRV_FREE\t", lParam1, lParam2);
            return 1;
        case DRV_CONFIGURE:
            debugLine("DRV_CONFIGURE\t", lParam1, lParam2);
            // Calling an empty std::function would throw, so a driver built without a runner
            // answers -1, the value for a dialog that cannot be shown.
            return configure_ ? configure_(*this) : -1;
        case DRV_QUERYCONFIGURE:
            debugLine("DRV_QUERYCONFIGURE", lParam1, lParam2);
            return 1;
        case DRV_INSTALL:
            debugLine("DRV_INSTALL\t", lParam1, lParam2);
            install();
            return 1;
        case DRV_REMOVE:
            debugLine("DRV_REMOVE\t", lParam1, lParam2);
            remove();
            return 0;
        case DRV_EXITSESSION:
            debugLine("DRV_EXITSESSION", lParam1, lParam2);
            return 0;
        case DRV_EXITAPPLICATION:
            debugLine("DRV_EXITAPPLICATION", lParam1, lParam2);
            return 0;
        case DRV_POWER:
            debugLine("DRV_POWER\t", lParam1, lParam2);
            return 1;
        case DRV_USER:
            debugLine("DRV_USER", lParam1, lParam2);
            return request(lParam1, lParam2);
        default: {
            char label[32];
            // The longest result, with four hex digits, is 23 characters and fits the label
            // buffer.
            std::snprintf(label, sizeof label, "Untrapped message: %x", static_cast<unsigned>(message));
            debugLine(label, lParam1, lParam2);
            return DefDriverProc(driverId, driverHandle, message, lParam1, lParam2);
        }
    }
}

int32_t PortDriver::unload() {
    // This goes straight to the sink because debugLine would append two parameters that do not
    // exist here.
    if (state_.debug.load(std::memory_order_relaxed)) sink_("PORTDRV: _WEP\n\r");
    return 1;
}

}  // namespace tavo::driver
