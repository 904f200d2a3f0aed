// IoError texts and the errno mapping of the run-time's error numbers.
#include "core/platform/io_error.h"

#include <cerrno>

namespace tavo {

const char* ioErrorText(IoErrorCode code) {
    switch (code) {
        case IoErrorCode::FileNotFound:
            return "Datei nicht gefunden";
        case IoErrorCode::PathNotFound:
            return "Pfad nicht gefunden";
        case IoErrorCode::TooManyOpenFiles:
            return "Zu viele offene Dateien";
        case IoErrorCode::AccessDenied:
            return "Zugriff verweigert";
        case IoErrorCode::InvalidFileName:
            return "Ungültiger Dateiname";
        case IoErrorCode::ReadError:
            return "Lesefehler";
        case IoErrorCode::WriteError:
            return "Schreibfehler";
        case IoErrorCode::FileNotOpen:
            return "Datei nicht geöffnet";
        case IoErrorCode::InvalidNumber:
            return "Ungültige numerische Eingabe";
        // The profile error always carries its file name; this is only the
        // pattern, for a caller that built the error from the code alone.
        case IoErrorCode::ProfileWrite:
            return "Kann nicht nach %s schreiben";
    }
    return "Lesefehler";
}

IoError::IoError(IoErrorCode code) : std::runtime_error(ioErrorText(code)), code_(code) {}

IoError::IoError(IoErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}

IoErrorCode ioErrorFromErrno(int err, IoErrorCode fallback) {
    switch (err) {
        // A missing parent folder also reports ENOENT; the callers tell the two
        // apart with a look at the parent, since only they know the path.
        case ENOENT:
            return IoErrorCode::FileNotFound;
        case ENOTDIR:
            return IoErrorCode::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return IoErrorCode::AccessDenied;
        case EMFILE:
        case ENFILE:
            return IoErrorCode::TooManyOpenFiles;
        case ENAMETOOLONG:
        case EINVAL:
            return IoErrorCode::InvalidFileName;
        default:
            return fallback;
    }
}

}  // namespace tavo
