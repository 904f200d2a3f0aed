// One opened I/O driver: the shared library, its DriverProc and the
// installable-driver handshake (load, enable, open; close, disable, free).
#pragma once

#include <cstdint>
#include <string>

#include "driver/drv_protocol.h"

namespace tavo {

class DriverLink {
public:
    DriverLink() = default;
    DriverLink(const DriverLink&) = delete;
    DriverLink& operator=(const DriverLink&) = delete;
    ~DriverLink() { close(); }

    // Loads the driver and walks it through DRV_LOAD, DRV_ENABLE and DRV_OPEN.
    // Returns "" when the driver is open, else a German text of what failed.
    std::string open(const std::string& path);

    // Sends DRV_CLOSE, DRV_DISABLE and DRV_FREE for the steps open reached,
    // then unloads the library.
    void close();

    bool isOpen() const { return stage_ == Stage::Opened; }

    int32_t send(uint16_t message, int32_t lParam1, int32_t lParam2);

    int32_t request(unsigned code, unsigned channel, int32_t value) {
        return send(DRV_USER, tavoRequest(code, channel), value);
    }

    // A bare file name is looked for beside the engine library (the program
    // folder), then in the working folder; a name with a folder is used as it is.
    static std::string resolvePath(const std::string& path);

private:
    enum class Stage { None, Loaded, Enabled, Opened };

    int32_t call(uint32_t id, uint16_t message, int32_t lParam1, int32_t lParam2);

    void* library_ = nullptr;
    TavoDriverProc proc_ = nullptr;
    uint32_t driverId_ = 0;
    Stage stage_ = Stage::None;
};

}  // namespace tavo
