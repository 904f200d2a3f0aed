/*
 * Saves a diagram and its run parameters as a text of bracketed sections and builds both again
 * from such a text. Loading empties the diagram, then reads line by line and hands each section
 * header to its reader; a line no reader here knows goes to the subsystem reader. Reading does not
 * compare blocks and wires with the library. That is the job of the consistency functions at the
 * end, which need a filled diagram and a loaded library. Reader and writer share one field order,
 * so a change to one needs the same change in the other.
 */
#include "core/model/simulation_file.h"

#include "core/model/block_model.h"
#include "core/model/model_reading.h"
#include "core/model/sim_parameters.h"
#include "core/model/subsystem.h"
#include "core/model/subsystem_file.h"
#include "core/platform/io_error.h"
#include "core/platform/number_format.h"
#include "core/platform/short_string.h"
#include "core/platform/text_file.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

using Field = SimParameters::Field;

// A parameter text as the dialog shows it. A text that is no number (only
// the settings file can hold one) would make the file unreadable, so the
// value the dialog took from it is written instead.
std::string timeText(const SimParameters& params, Field field, double value, int decimals) {
    // The user's own spelling is kept when it parses, so "10.0" is saved as "10.0" and not as the
    // padded fixed-point form. Only a text such as "abc", which the dialog took as 0.0, is
    // replaced by the formatted value.
    const std::string& text = params.Text(field);
    if (parseReal(text)) return text;
    return formatFixed(value, 8, decimals);
}

const char* const kTooManyBlocks =
    "Das Diagramm hat mehr Blöcke, als die 16-Bit-Blocknummern zulassen (höchstens 32767).";
const char* const kTooManyWires =
    "Das Diagramm hat mehr Verbindungen, als die 16-Bit-Verbindungsnummern zulassen (höchstens 32768).";

// A block or wire number, read as readInt16 does. A whole number beyond 16
// bits means a diagram larger than any the numbers can hold (another tool
// wrote it), which the person is told in so many words rather than with
// the reader's "Ungültige numerische Eingabe".
std::int16_t readNumber(TextReader& in, const char* tooMany) {
    const std::string token = in.readWord();
    // A missing token counts as 0, not as an error.
    if (token.empty()) return 0;
    if (token.size() <= kShortStringMax) {
        const auto v = parseInteger(token);
        if (v && *v >= -32768 && *v <= 32767) return static_cast<std::int16_t>(*v);
        // Only a whole number above 32767 gets the caller's message: 40000 does, while -40000,
        // "12x" or an overlong token falls through to the general error below.
        if (v && *v > 32767) throw IoError(IoErrorCode::InvalidNumber, tooMany);
    }
    throw IoError(IoErrorCode::InvalidNumber);
}

// All five values are read before `params` is touched, so a number that cannot be read leaves the
// parameters as they were. The file order is Time, Step, PlotStep, which differs from the order of
// the fields in SimTimes. Delay has no place in the file and becomes 0.
void readParameters(TextReader& in, SimParameters& params) {
    SimTimes times;
    times.Time = in.readReal();
    times.Step = in.readReal();
    times.PlotStep = in.readReal();
    const int realTime = in.readInt16();
    const int autoStop = in.readInt16();
    params.SetEchtzeit(realTime != 0);
    params.SetAutostop(autoStop != 0);
    times.Delay = 0.0;
    // Must follow SetEchtzeit: WriteValues ends in ReadValues, which clears the real-time box when
    // Step is below 0.01. With Step 0.001 and a stored 1 the box ends up off; in the reverse order
    // it would stay checked.
    params.WriteValues(times);
}

}  // namespace

// Fills a wire that is already in the diagram, so an exception midway leaves it there half read;
// LoadSimulation clears the diagram in that case. The block numbers are not looked up here,
// because wires come before blocks in a saved file and their blocks do not exist yet.
void ReadConnectionSection(TextReader& in, Diagram& diagram) {
    MLogCon* wire = diagram.NewConnection();
    // Only a file of more than 32768 wires runs out of numbers.
    if (!wire) throw IoError(IoErrorCode::InvalidNumber, kTooManyWires);
    readNumber(in, kTooManyWires);  // the file's number; wires are numbered anew
    wire->FromObject = readNumber(in, kTooManyBlocks);
    wire->FromPort = in.readInt16();
    wire->ToObject = readNumber(in, kTooManyBlocks);
    wire->ToPort = in.readInt16();
    const int count = in.readInt16();
    // A count of zero or below adds no segments, and the consistency check later refuses a wire
    // without a path.
    for (int i = 0; i < count; ++i) {
        MGraCon s;
        s.X1 = in.readInt16();
        s.Y1 = in.readInt16();
        s.X2 = in.readInt16();
        s.Y2 = in.readInt16();
        wire->AddSegment(s);
    }
}

void ReadObjectSection(TextReader& in, Diagram& diagram) {
    MObject* block = diagram.NewObject();
    // The program keeps blocks in ascending number order; a block after
    // number 32767 cannot be one of its files.
    if (!block) throw IoError(IoErrorCode::InvalidNumber, kTooManyBlocks);
    // Replaces the number NewObject gave, and must do so before the first lookup, when the
    // diagram's index takes the block in. The next new block counts on from this value: after a
    // block read as 9, it starts out as 10 until its own number is read.
    block->Number = readNumber(in, kTooManyBlocks);
    block->RefNumber = in.readInt16();
    block->X = in.readInt16();
    block->Y = in.readInt16();
    // Reading a number stops behind its token, so the rest of that line has to be dropped before
    // the name, which is a whole line and may contain blanks.
    in.skipLine();
    block->Name = in.readLine();
    const int inCount = in.readInt16();
    const int outCount = in.readInt16();
    const int parCount = in.readInt16();
    block->EngineInfo = in.readInt16();
    // The limits follow from 64 KiB per array: 10922 ports take 65532 bytes and pass, 10923 do
    // not; 252 parameters take 65520 bytes and pass, 253 do not.
    if (CountsFault(inCount, outCount, parCount) == nullptr) {
        block->AllocArrays(inCount, outCount, parCount);
    } else {
        // Counts no block can have leave the arrays empty; the consistency
        // check then rejects the block.
        block->AllocArrays(0, 0, 0);
    }
    // The loops run over the arrays as they were made, not over the counts. If the arrays stayed
    // empty, the values meant for them remain in the file and pass through the main loop as
    // ordinary lines.
    ReadPorts(in, block->Inputs);
    ReadPorts(in, block->Outputs);
    for (TParamRec& p : block->Params) {
        p.Value = ReadFloat(in);
        in.skipLine();
        p.Name = in.readLine();
    }
}

namespace {

void addPorts(std::vector<std::string>& lines, const std::vector<TPortRec>& ports) {
    for (const TPortRec& p : ports) {
        lines.push_back(std::to_string(p.DX));
        lines.push_back(std::to_string(p.DY));
        lines.push_back(std::to_string(p.Tag));
    }
}

}  // namespace

// Gives the lines in exactly the order ReadObjectSection consumes them. The counts come from the
// arrays themselves, so they match the number of port and parameter lines that follow. A parameter
// takes two lines, value and then name, since the reader skips to the end of the value's line
// before it takes the name.
std::vector<std::string> ObjectSectionLines(const MObject& block) {
    std::vector<std::string> lines = {"[OBJECT]",
                                      std::to_string(block.Number),
                                      std::to_string(block.RefNumber),
                                      std::to_string(block.X),
                                      std::to_string(block.Y),
                                      block.Name.str(),
                                      std::to_string(block.InCount()),
                                      std::to_string(block.OutCount()),
                                      std::to_string(block.ParCount()),
                                      std::to_string(block.EngineInfo)};
    addPorts(lines, block.Inputs);
    addPorts(lines, block.Outputs);
    for (const TParamRec& p : block.Params) {
        lines.push_back(formatReal23(static_cast<double>(p.Value)));
        lines.push_back(p.Name.str());
    }
    return lines;
}

void SaveSimulation(const Diagram& diagram, const SimParameters& params, const std::string& file) {
    TextWriter out(file);
    out.writeLine("[VERSION]");
    // The version depends on the content: a diagram without subsystem blocks is written with the
    // plain version text. LoadSimulation accepts both without a message.
    out.writeLine(HasSubsystemBlocks(diagram) ? kSubsystemFileVersion : kSimulationFileVersion);
    out.writeLine("[SETTINGS]");
    out.writeLine("[PARAMETER]");
    const SimTimes& v = params.Values();
    out.writeLine(timeText(params, Field::SimTime, v.Time, 3));
    out.writeLine(timeText(params, Field::StepTime, v.Step, 4));
    out.writeLine(timeText(params, Field::PlotStepTime, v.PlotStep, 4));
    out.writeLine(params.Echtzeit() ? "1" : "0");
    out.writeLine(params.Autostop() ? "1" : "0");

    for (const auto& wire : diagram.ConnectionList()) {
        out.writeLine("[CONNECTION]");
        // Written for the format's sake; on loading the wire is numbered anew by its position.
        out.writeLine(wire->Number);
        out.writeLine(wire->FromObject);
        out.writeLine(wire->FromPort);
        out.writeLine(wire->ToObject);
        out.writeLine(wire->ToPort);
        out.writeLine(static_cast<long>(wire->Segments.size()));
        for (const MGraCon& s : wire->Segments) {
            out.writeLine(s.X1);
            out.writeLine(s.Y1);
            out.writeLine(s.X2);
            out.writeLine(s.Y2);
        }
    }

    for (const auto& block : diagram.ObjectList()) {
        for (const std::string& line : ObjectSectionLines(*block)) out.writeLine(line);
    }
    WriteSubsystemSections(out, diagram);
    // Comes after the last section, so an exception while writing leaves the function without
    // reaching it.
    out.commit();
}

// The old diagram is gone from the first line on, even when the file then cannot be opened.
// Version messages only inform and do not stop the loading. Exceptions are passed on to the caller
// after the diagram has been cleared again.
void LoadSimulation(Diagram& diagram, SimParameters& params, const std::string& file, Ui& ui) {
    diagram.ClearDiagram();
    bool versionSeen = false;
    SubsystemSectionReader subsystems(diagram);
    try {
        TextReader in(file);
        while (!in.eof()) {
            std::string line = in.readLine();
            if (line == "[VERSION]") {
                versionSeen = true;
                // `line` now holds the version text and still runs through the section tests
                // below. If a header such as "[PARAMETER]" stands in its place, the message
                // appears but the section is read all the same.
                line = in.readLine();
                if (line != kSimulationFileVersion && line != kSubsystemFileVersion) {
                    ui.message(MsgKind::Information, "Information",
                               "Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.", MsgButtons::Ok);
                }
            }
            if (line == "[SETTINGS]") {
                // no content
            } else if (line == "[PARAMETER]") {
                readParameters(in, params);
            } else if (line == "[CONNECTION]") {
                ReadConnectionSection(in, diagram);
            } else if (line == "[OBJECT]") {
                ReadObjectSection(in, diagram);
            } else {
                subsystems.Read(line, in);
            }
        }
    } catch (...) {
        // Half a diagram could hold wires whose blocks are missing.
        diagram.ClearDiagram();
        throw;
    }
    if (!versionSeen) {
        ui.message(MsgKind::Information, "Information", "Diese Datei enthält keine Versionsinformationen.",
                   MsgButtons::Ok);
    }
}

namespace {

// Why the blocks and wires of one sheet (not its insides) do not fit; empty
// when they do.
std::string sheetInconsistency(const Diagram& diagram, const Library& library) {
    const auto label = [](const MObject& block) {
        return block.Name.str() + " (Nr. " + std::to_string(block.Number) + ")";
    };
    for (const auto& block : diagram.ObjectList()) {
        if (BlockFitsType(*block, library)) continue;
        const MRefObject* type = library.FindRefObject(block->RefNumber);
        // Subsystem and port blocks can be absent from the library, so for them a missing type is
        // not reported as the cause. They get the general message below, with the type number in
        // place of a name.
        if (!type && !IsSubsystem(*block) && !IsPortBlock(*block)) {
            return "Block " + label(*block) + ": die Bibliothek hat keinen Typ " + std::to_string(block->RefNumber) +
                   ".";
        }
        const std::string typeName = type ? type->Name.str() : std::to_string(block->RefNumber);
        return "Block " + label(*block) + " passt nicht zu seinem Typ " + typeName +
               " (Eingänge, Ausgänge, Parameter oder EngineInfo).";
    }
    for (const auto& wire : diagram.ConnectionList()) {
        const std::string what = "Verbindung von Nr. " + std::to_string(wire->FromObject) + " Ausgang " +
                                 std::to_string(wire->FromPort) + " nach Nr. " + std::to_string(wire->ToObject) +
                                 " Eingang " + std::to_string(wire->ToPort);
        const MObject* from = diagram.FindObject(wire->FromObject);
        // These tests guard the array access below: the block must exist and the port, counted
        // from 1, must lie within its outputs before `FromPort - 1` is used as an index.
        if (!from || wire->FromPort < 1 || wire->FromPort > from->OutCount()) {
            return what + ": diesen Ausgang gibt es nicht.";
        }
        // Has to come before front() and back(), which need at least one segment.
        if (wire->Segments.empty()) return what + ": die Verbindung hat keine Strecken.";
        const TPortRec& out = from->Outputs[static_cast<std::size_t>(wire->FromPort - 1)];
        const MGraCon& first = wire->Segments.front();
        // Segment points are worksheet coordinates, port offsets are relative to the block: a
        // block at X 100 with an output at DX 40 needs a path that starts at X1 140. The sum is
        // formed in int, so it cannot wrap around at 16 bits and match by accident.
        if (first.X1 != from->X + out.DX || first.Y1 != from->Y + out.DY) {
            return what + ": sie beginnt nicht an ihrem Ausgang.";
        }
        const MObject* to = diagram.FindObject(wire->ToObject);
        if (!to || wire->ToPort < 1 || wire->ToPort > to->InCount()) return what + ": diesen Eingang gibt es nicht.";
        const TPortRec& in = to->Inputs[static_cast<std::size_t>(wire->ToPort - 1)];
        const MGraCon& last = wire->Segments.back();
        if (last.X2 != to->X + in.DX || last.Y2 != to->Y + in.DY) return what + ": sie endet nicht an ihrem Eingang.";
    }
    return {};
}

}  // namespace

bool SheetIsConsistent(const Diagram& diagram, const Library& library) {
    return sheetInconsistency(diagram, library).empty();
}

std::string DiagramInconsistency(const Diagram& diagram, const Library& library) {
    std::string why = sheetInconsistency(diagram, library);
    // The insides are examined only when the sheet itself fits, so a fault on the sheet is
    // reported first, with its more precise text.
    if (why.empty() && !InsidesAreConsistent(diagram, library)) {
        why = "Das Innere eines Teilsystems passt nicht zu seinen Anschlüssen oder zur Bibliothek.";
    }
    return why;
}

bool DiagramIsConsistent(const Diagram& diagram, const Library& library) {
    return DiagramInconsistency(diagram, library).empty();
}

}  // namespace tavo
