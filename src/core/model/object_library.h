// The object library file (.OBD): the block types a user can place. Read
// into a Library; the program never writes it.
#pragma once

#include <string>
#include <vector>

namespace tavo {

class Library;
class Ui;

// What the reader noticed besides the types themselves: one German line per
// record it could not take as it stands (negative counts, counts the 16-bit
// arrays cannot hold, arrays that could not be made). Empty when all is well.
struct ObjectLibraryReport {
    std::vector<std::string> faults;
};

// Replaces the types of `library` with those of `file`. The old types are
// dropped first, whatever happens later. An I/O error (missing file, a
// number that cannot be read) raises IoError; the types read before it stay.
ObjectLibraryReport LoadObjectLibrary(Library& library, const std::string& file);

// True when the library just read can be used.
bool ObjectLibraryIsValid(const ObjectLibraryReport& report);

enum class LibraryCheckContext { StartUp, FileOpen };

// The check the callers run after each load: on failure an error box
// ("Die Objekt Bibliothek ist fehlerhaft und kann nicht verwendet werden."
// at start-up, "Die Datei ist fehlerhaft und kann nicht verwendet werden."
// during File Open) and an empty library. Returns whether it passed.
bool CheckObjectLibrary(Library& library, const ObjectLibraryReport& report, LibraryCheckContext context, Ui& ui);

}  // namespace tavo
