// Loading an I/O driver with dlopen and speaking the installable-driver handshake.
#include "engine/driver_link.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

namespace tavo {

namespace {

// The handle the engine passes with every message; the drivers do not use it.
constexpr uint16_t kDriverHandle = 1;

bool isFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string engineFolder() {
    Dl_info info{};
    // Any address inside this library would do; dladdr reports the file of the module that
    // contains it.
    if (::dladdr(reinterpret_cast<void*>(&DriverLink::resolvePath), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    // For a library directly in the root folder this gives an empty string, and resolvePath's
    // added "/" still forms the right path.
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

}  // namespace

std::string DriverLink::resolvePath(const std::string& path) {
    if (path.find('/') != std::string::npos) return path;
    const std::string beside = engineFolder() + "/" + path;
    if (isFile(beside)) return beside;
    // The "./" matters: dlopen looks up a name without a slash in the system's library search path
    // instead of the current folder.
    return "./" + path;
}

int32_t DriverLink::call(uint32_t id, uint16_t message, int32_t lParam1, int32_t lParam2) {
    return proc_ != nullptr ? proc_(id, kDriverHandle, message, lParam1, lParam2) : 0;
}

std::string DriverLink::open(const std::string& path) {
    // The previous driver is shut down before anything is checked, so a failed open leaves no
    // driver connected.
    close();
    if (path.empty()) return "Kein Treiber angegeben.";
    const std::string file = resolvePath(path);
    // Say which of the ways a driver file can be unusable this one is.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "Der Treiber " + path + " wurde nicht gefunden.";
        return "Auf den Treiber " + path + " kann nicht zugegriffen werden.";
    }
    if (S_ISDIR(st.st_mode)) return "Der Treiber " + path + " ist ein Ordner, keine Datei.";
    // RTLD_NOW makes unresolved symbols fail here instead of during a later call, and RTLD_LOCAL
    // keeps the driver's symbols out of the lookup for other libraries.
    library_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = ::dlerror();
        return "Der Treiber " + path + " ist keine ladbare Bibliothek" +
               (why != nullptr ? std::string(": ") + why : "") + ".";
    }
    proc_ = reinterpret_cast<TavoDriverProc>(::dlsym(library_, TAVO_DRIVER_PROC_NAME));
    if (proc_ == nullptr) {
        close();
        return "Der Treiber " + path + " hat keine Funktion " TAVO_DRIVER_PROC_NAME ".";
    }
    // stage_ advances only after a message is accepted, so close undoes exactly the steps that
    // succeeded; after a refusal here it sends nothing and just unloads.
    if (call(0, DRV_LOAD, 0, 0) == 0) {
        close();
        return "Der Treiber " + path + " lehnt DRV_LOAD ab.";
    }
    stage_ = Stage::Loaded;
    if (call(0, DRV_ENABLE, 0, 0) == 0) {
        close();
        return "Der Treiber " + path + " lehnt DRV_ENABLE ab.";
    }
    stage_ = Stage::Enabled;
    const int32_t id = call(0, DRV_OPEN, 0, 0);
    if (id == 0) {
        close();
        return "Der Treiber " + path + " lehnt DRV_OPEN ab.";
    }
    driverId_ = static_cast<uint32_t>(id);
    stage_ = Stage::Opened;
    return {};
}

// Takes the handshake back in reverse order from the stage reached: Enabled sends DRV_DISABLE and
// DRV_FREE but no DRV_CLOSE. Resetting every field makes a second call harmless.
void DriverLink::close() {
    if (stage_ == Stage::Opened) call(driverId_, DRV_CLOSE, 0, 0);
    if (stage_ == Stage::Opened || stage_ == Stage::Enabled) call(0, DRV_DISABLE, 0, 0);
    if (stage_ != Stage::None) call(0, DRV_FREE, 0, 0);
    stage_ = Stage::None;
    driverId_ = 0;
    // The entry point lies inside the library and must not be kept once that is unloaded.
    proc_ = nullptr;
    if (library_ != nullptr) {
        ::dlclose(library_);
        library_ = nullptr;
    }
}

int32_t DriverLink::send(uint16_t message, int32_t lParam1, int32_t lParam2) {
    // The 0 given without an open driver cannot be told from a driver's own answer of 0.
    if (stage_ != Stage::Opened) return 0;
    return call(driverId_, message, lParam1, lParam2);
}

}  // namespace tavo
