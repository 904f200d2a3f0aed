// The I/O driver as the engine uses it: its path, its configuration and the
// requests of the I/O blocks.
#include "engine/engine.h"

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

void Engine::setDriver(const char* path) { driverPath_ = path != nullptr ? path : ""; }

void Engine::configureDriver() {
    auto configure = [this](DriverLink& link) {
        if (link.send(DRV_QUERYCONFIGURE, 0, 0) == 1)
            link.send(DRV_CONFIGURE, 0, 0);
        else
            refuse("Der Treiber kann nicht konfiguriert werden.");
    };
    accept();
    if (driver_.isOpen()) {
        configure(driver_);
        return;
    }
    DriverLink link;
    const std::string why = link.open(driverPath_);
    if (!why.empty()) {
        refuse(why);
        return;
    }
    configure(link);
    link.close();
}

}  // namespace tavo
