// IoError: a failed file operation, carrying the run-time's German text for
// it. Raised by the text reader and writer and the profile functions, caught
// where a command starts and shown through Ui.
#pragma once

#include <stdexcept>
#include <string>

namespace tavo {

// The run-time's error numbers; the text of each is ioErrorText().
enum class IoErrorCode {
    FileNotFound = 2,       // "Datei nicht gefunden"
    PathNotFound = 3,       // "Pfad nicht gefunden"
    TooManyOpenFiles = 4,   // "Zu viele offene Dateien"
    AccessDenied = 5,       // "Zugriff verweigert"
    InvalidFileName = 123,  // "Ungültiger Dateiname"
    ReadError = 100,        // "Lesefehler"
    WriteError = 101,       // "Schreibfehler"
    FileNotOpen = 103,      // "Datei nicht geöffnet"
    InvalidNumber = 106,    // "Ungültige numerische Eingabe"
    ProfileWrite = 1000,    // "Kann nicht nach %s schreiben" (text given in full)
};

// The German text of a code, UTF-8.
const char* ioErrorText(IoErrorCode code);

class IoError : public std::runtime_error {
public:
    // The message is the code's text.
    explicit IoError(IoErrorCode code);
    // The message is given in full (used for "Kann nicht nach ... schreiben").
    IoError(IoErrorCode code, const std::string& message);

    IoErrorCode code() const { return code_; }

private:
    IoErrorCode code_;
};

// Maps an errno value of a failed open, read or write to the code the
// run-time reported for it. `fallback` is used for errno values without a
// closer match (ReadError for reads, WriteError for writes).
IoErrorCode ioErrorFromErrno(int err, IoErrorCode fallback);

}  // namespace tavo
