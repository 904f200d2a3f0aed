// The configuration dialog's rules.
#include "driver/config_logic.h"

#include <string>

#include "driver/boot_list.h"
#include "driver/dialog_resource.h"
#include "driver/system_ini.h"

namespace tavo::driver {

namespace {

constexpr uint16_t kFirstAddress = 0x300;
constexpr uint16_t kLastAddress = 0x350;

bool loadAtBootInIni() { return flagFromValue(readIniString("Dummy", "LoadAtBoot", "0", 255)); }

}  // namespace

// Integer division picks the button at or below the address: 0x30B lies 11 past the base, 11 / 8
// is 1, giving button 1005. 0x350 gives 80 / 8 = 10, the last button, 1014.
int addressButtonFor(uint16_t address) {
    if (address < kFirstAddress || address > kLastAddress) return 0;
    return kIdFirstAddress + (address - kFirstAddress) / 8;
}

// Does not check the id, so callers must pass one from the address range; 1005 gives 0x308.
uint16_t addressOfButton(int id) { return static_cast<uint16_t>(kFirstAddress + 8 * (id - kIdFirstAddress)); }

DialogChoices initialChoices(const DriverState& state) {
    DialogChoices choices;
    choices.debugMessages = state.debug.load();
    choices.loadAtBoot = loadAtBootInIni();
    choices.addressButton = addressButtonFor(state.ioAddress.load());
    return choices;
}

void applyOk(DriverState& state, const DialogChoices& choices) {
    // Failed writes are passed over so that the remaining keys still get
    // their chance; the dialog ends with OK as it always did.
    state.debug = choices.debugMessages;
    writeIniString("Dummy", "DebugMsgs", choices.debugMessages ? "1" : "0");

    // Keeps out 0, the value for no checked button, which addressOfButton would turn into a
    // negative number wrapped to 16 bits.
    if (choices.addressButton >= kIdFirstAddress && choices.addressButton <= kIdLastAddress)
        state.ioAddress = addressOfButton(choices.addressButton);
    // Stored in decimal: 0x308 is written as "776".
    writeIniString("Dummy", "Adress", std::to_string(state.ioAddress.load()));

    // Must be read before LoadAtBoot is written below, or the comparison would never see a change.
    const bool wasAtBoot = loadAtBootInIni();
    state.bootFlag = choices.loadAtBoot;
    if (choices.loadAtBoot != wasAtBoot) {
        writeIniString("Dummy", "LoadAtBoot", choices.loadAtBoot ? "1" : "0");
        updateBootList(choices.loadAtBoot ? BootListChange::Add : BootListChange::Remove);
    }
}

}  // namespace tavo::driver
