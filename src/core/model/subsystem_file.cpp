// Writing and reading the subsystem sections of a simulation file.
#include "core/model/subsystem_file.h"

#include <array>
#include <string_view>

#include "core/model/block_model.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "core/platform/text_file.h"

namespace tavo {

namespace {

// Turns the insides of Teilsystem blocks into flat sections of lines and rebuilds the nesting from
// them. Each section starts with the path of block numbers leading to its inside, followed by that
// inside's wires and blocks. Writing goes from the outer inside to the inner ones, and reading
// depends on that order, because SubsystemSectionReader follows the path through blocks it has
// already read. The reader remembers the diagram of the last path, and the wire and block sections
// that follow are added to it.
constexpr const char* kSubsystemHeader = "[SUBSYSTEM]";
constexpr const char* kSubConnectionHeader = "[SUBCONNECTION]";
constexpr const char* kSubObjectHeader = "[SUBOBJECT]";

// The lines a reader of the top level acts on. An inside's numbers can never
// be one of them; only its names can.
constexpr std::array<std::string_view, 5> kTopHeaders = {"[VERSION]", "[SETTINGS]", "[PARAMETER]", "[CONNECTION]",
                                                         "[OBJECT]"};

// A header behind any number of backslashes: exactly the names that are
// written with one backslash more.
bool needsEscape(std::string_view name) {
    // `\[OBJECT]` counts like `[OBJECT]` itself, while an empty name or one of backslashes alone
    // has no header behind it. Escaping names that already carry backslashes is what keeps the way
    // back unambiguous.
    const std::size_t first = name.find_first_not_of('\\');
    if (first == std::string_view::npos) return false;
    const std::string_view rest = name.substr(first);
    for (std::string_view header : kTopHeaders) {
        if (rest == header) return true;
    }
    return false;
}

void addPath(std::vector<std::string>& lines, const std::vector<int>& path) {
    // The length comes first so that the reader knows how many numbers follow: block 2 inside
    // block 4 is written as 2, 4, 2.
    lines.push_back(std::to_string(path.size()));
    for (int n : path) lines.push_back(std::to_string(n));
}

void addConnection(std::vector<std::string>& lines, const MLogCon& wire) {
    lines.push_back(kSubConnectionHeader);
    lines.push_back(std::to_string(wire.Number));
    lines.push_back(std::to_string(wire.FromObject));
    lines.push_back(std::to_string(wire.FromPort));
    lines.push_back(std::to_string(wire.ToObject));
    lines.push_back(std::to_string(wire.ToPort));
    // The segment count precedes the coordinates, four lines to each segment.
    lines.push_back(std::to_string(wire.Segments.size()));
    for (const MGraCon& s : wire.Segments) {
        lines.push_back(std::to_string(s.X1));
        lines.push_back(std::to_string(s.Y1));
        lines.push_back(std::to_string(s.X2));
        lines.push_back(std::to_string(s.Y2));
    }
}

void addObject(std::vector<std::string>& lines, const MObject& block) {
    // Taking the top level's lines keeps both block layouts the same; only the header and the
    // names differ.
    std::vector<std::string> object = ObjectSectionLines(block);
    object[0] = kSubObjectHeader;
    // Header, four numbers, the name, four counts, three lines per port,
    // then a value and a name line per parameter.
    object[5] = EscapeInsideName(object[5]);
    const std::size_t params = 10 + 3 * (block.Inputs.size() + block.Outputs.size());
    for (std::size_t i = params + 1; i < object.size(); i += 2) object[i] = EscapeInsideName(object[i]);
    lines.insert(lines.end(), object.begin(), object.end());
}

// Every inside of `block` and below, each before the insides it holds.
template <typename Emit>
void eachInside(const MObject& block, std::vector<int>& path, const Emit& emit) {
    const Diagram* inside = block.Inside.Find();
    if (!inside) return;
    // The path is shared by the whole walk, so each level removes its own number again before
    // returning; siblings would otherwise inherit it.
    path.push_back(block.Number);
    emit(SubsystemSectionLines(path, *inside));
    for (const auto& inner : inside->ObjectList()) eachInside(*inner, path, emit);
    path.pop_back();
}

[[noreturn]] void damaged() { throw IoError(IoErrorCode::InvalidNumber); }

}  // namespace

// One backslash is added whatever the name already has, so `\[OBJECT]` becomes `\\[OBJECT]`, and
// UnescapeInsideName takes exactly one away.
std::string EscapeInsideName(const std::string& name) { return needsEscape(name) ? "\\" + name : name; }

std::string UnescapeInsideName(const std::string& line) {
    // A bare header has no backslash to remove and stays as it is.
    return needsEscape(line) && line.front() == '\\' ? line.substr(1) : line;
}

std::vector<std::string> SubsystemSectionLines(const std::vector<int>& path, const Diagram& inside) {
    std::vector<std::string> lines = {kSubsystemHeader};
    addPath(lines, path);
    for (const auto& wire : inside.ConnectionList()) addConnection(lines, *wire);
    for (const auto& block : inside.ObjectList()) addObject(lines, *block);
    return lines;
}

void WriteSubsystemSections(TextWriter& out, const Diagram& diagram) {
    std::vector<int> path;
    for (const auto& block : diagram.ObjectList()) {
        eachInside(*block, path, [&out](const std::vector<std::string>& lines) {
            for (const std::string& line : lines) out.writeLine(line);
        });
    }
}

std::vector<std::string> BlockInsideSectionLines(const MObject& block) {
    std::vector<std::string> all;
    std::vector<int> path;
    eachInside(block, path,
               [&all](const std::vector<std::string>& lines) { all.insert(all.end(), lines.begin(), lines.end()); });
    return all;
}

bool SubsystemSectionReader::Read(const std::string& line, TextReader& in) {
    if (line == kSubsystemHeader) {
        const int depth = in.readInt16();
        // Checked before any number of the path is read, so a damaged length cannot make the loop
        // run on.
        if (depth < 1 || depth > kMaxSubsystemDepth) damaged();
        Diagram* level = &top_;
        for (int i = 1; i <= depth; ++i) {
            MObject* block = level->FindObject(in.readInt16());
            if (!block || !IsSubsystem(*block)) damaged();
            if (i < depth) {
                // Levels on the way must exist already; they are not created here, so an inner
                // section ahead of its outer one is refused.
                level = block->Inside.Find();
                if (!level) damaged();
            } else {
                // The inside is created even if no wire or block follows, so a second section for
                // the same block is caught here.
                if (!block->Inside.Empty()) damaged();
                level = &block->Inside.Get();
            }
        }
        // Set only once the whole path has been resolved; later sections go to this inside until
        // the next subsystem header.
        current_ = level;
        return true;
    }
    if (line == kSubConnectionHeader) {
        // A wire or block section ahead of the first subsystem header has no diagram to go to.
        if (!current_) damaged();
        ReadConnectionSection(in, *current_);
        return true;
    }
    if (line == kSubObjectHeader) {
        if (!current_) damaged();
        ReadObjectSection(in, *current_);
        // ReadObjectSection appends, so the block just read is the last one. Its names still have
        // the escape that addObject gave them, and it is removed here.
        MObject& block = *current_->ObjectList().back();
        block.Name = ShortString(UnescapeInsideName(block.Name.str()));
        for (TParamRec& p : block.Params) p.Name = ShortString(UnescapeInsideName(p.Name.str()));
        return true;
    }
    return false;
}

}  // namespace tavo
