// The run-time's error texts and the errno mapping.
#include "core/platform/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tavo {
namespace {

// Checks two tables against the error class and the errno mapping. The first test expects
// ioErrorText and an IoError built from the code alone to give the same text, and an IoError built
// with its own message to keep that message. The second expects errno values with a known meaning
// to give a fixed code, and others to give the fallback code that the caller passes in.
TEST(IoError, TextsOfTheCodes) {
    const std::pair<IoErrorCode, const char*> table[] = {
        {IoErrorCode::FileNotFound, "Datei nicht gefunden"},
        {IoErrorCode::PathNotFound, "Pfad nicht gefunden"},
        {IoErrorCode::TooManyOpenFiles, "Zu viele offene Dateien"},
        {IoErrorCode::AccessDenied, "Zugriff verweigert"},
        {IoErrorCode::ReadError, "Lesefehler"},
        {IoErrorCode::WriteError, "Schreibfehler"},
        {IoErrorCode::FileNotOpen, "Datei nicht geöffnet"},
        {IoErrorCode::InvalidNumber, "Ungültige numerische Eingabe"},
        {IoErrorCode::InvalidFileName, "Ungültiger Dateiname"},
    };
    for (const auto& [code, text] : table) {
        EXPECT_STREQ(ioErrorText(code), text);
        const IoError e(code);
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(static_cast<int>(code), static_cast<int>(e.code()));
    }
    const IoError full(IoErrorCode::ProfileWrite, "Kann nicht nach /x/TAVO.INI schreiben");
    EXPECT_STREQ(full.what(), "Kann nicht nach /x/TAVO.INI schreiben");
    EXPECT_EQ(full.code(), IoErrorCode::ProfileWrite);
}

TEST(IoError, ErrnoMapping) {
    const std::pair<int, IoErrorCode> table[] = {
        {ENOENT, IoErrorCode::FileNotFound},          {ENOTDIR, IoErrorCode::PathNotFound},
        {EACCES, IoErrorCode::AccessDenied},          {EPERM, IoErrorCode::AccessDenied},
        {EROFS, IoErrorCode::AccessDenied},           {EISDIR, IoErrorCode::AccessDenied},
        {EMFILE, IoErrorCode::TooManyOpenFiles},      {ENFILE, IoErrorCode::TooManyOpenFiles},
        {ENAMETOOLONG, IoErrorCode::InvalidFileName}, {EINVAL, IoErrorCode::InvalidFileName},
    };
    for (const auto& [err, code] : table) {
        // No row expects ReadError, so an errno that fell through to the fallback would show up
        // here as a mismatch.
        EXPECT_EQ(ioErrorFromErrno(err, IoErrorCode::ReadError), code) << err;
    }
    // The fallback lets the caller's operation decide: the mapping has no entry of its own for
    // these two, so they come back as the code handed in.
    EXPECT_EQ(ioErrorFromErrno(EIO, IoErrorCode::ReadError), IoErrorCode::ReadError);
    EXPECT_EQ(ioErrorFromErrno(ENOSPC, IoErrorCode::WriteError), IoErrorCode::WriteError);
}

}  // namespace
}  // namespace tavo
