#include "core/model/object_library.h"

#include "core/model/block_model.h"
#include "core/model/model_reading.h"
#include "core/platform/text_file.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

// Reads one record after its "[REFOBJECT]" line into `type`.
void readRecord(TextReader& in, MRefObject& type, ObjectLibraryReport& report) {
    type.Group = in.readInt16();
    type.Number = in.readInt16();
    in.skipLine();
    type.Name = in.readLine();
    type.BitmapFile = in.readLine();
    const int inCount = in.readInt16();
    const int outCount = in.readInt16();
    const int parCount = in.readInt16();
    type.EngineInfo = in.readInt16();

    if (const char* fault = CountsFault(inCount, outCount, parCount)) {
        report.faults.push_back("Typ " + std::to_string(type.Number) + ": " + fault);
    }
    type.AllocArrays(inCount, outCount, parCount);
    if (CountsFault(inCount, outCount, parCount) == nullptr &&
        (type.InCount() != inCount || type.OutCount() != outCount || type.ParCount() != parCount)) {
        report.faults.push_back("Typ " + std::to_string(type.Number) + ": Speicherfehler");
    }

    // As many values as the arrays hold; what a missing array would have
    // held is read as the following fields.
    ReadPorts(in, type.Inputs);
    ReadPorts(in, type.Outputs);
    for (TParamRec& p : type.Params) {
        p.Value = ReadFloat(in);
        in.skipLine();
        p.Name = in.readLine();
    }
}

}  // namespace

ObjectLibraryReport LoadObjectLibrary(Library& library, const std::string& file) {
    library.ClearRefObjects();
    ObjectLibraryReport report;
    TextReader in(file);
    while (!in.eof()) {
        if (in.readLine() != "[REFOBJECT]") continue;
        // The record's own number replaces the one a new type would get, so
        // the numbers before it never matter.
        MRefObject* type = library.AddRefObject(0);
        if (type) {
            readRecord(in, *type, report);
        } else {
            MRefObject dropped;
            readRecord(in, dropped, report);
            report.faults.push_back("Zu viele Typen");
        }
    }
    return report;
}

bool ObjectLibraryIsValid(const ObjectLibraryReport& report) { return report.faults.empty(); }

bool CheckObjectLibrary(Library& library, const ObjectLibraryReport& report, LibraryCheckContext context, Ui& ui) {
    if (ObjectLibraryIsValid(report)) return true;
    ui.message(MsgKind::Error, "Fehler",
               context == LibraryCheckContext::StartUp
                   ? "Die Objekt Bibliothek ist fehlerhaft und kann nicht verwendet werden."
                   : "Die Datei ist fehlerhaft und kann nicht verwendet werden.",
               MsgButtons::Ok);
    library.ClearRefObjects();
    return false;
}

}  // namespace tavo
