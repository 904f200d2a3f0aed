#include "core/editor/block_clipboard.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/model/subsystem_file.h"
#include "core/platform/number_format.h"

namespace tavo {

namespace {

constexpr const char* kLineEnd = "\r\n";

// Reads the lines back in the order they were written. Running out of lines
// is a failure here: a clipboard text is complete or it is not a block.
class LineReader {
public:
    // A final line end adds no empty line, but empty lines in between are kept: "a\n\nb" gives
    // three lines. An empty block name therefore still holds its place.
    explicit LineReader(std::string_view text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view l = text.substr(start, end - start);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines_.emplace_back(l);
            start = end + 1;
        }
    }

    // Leaves the cursor on the line after the header. Lines before it are skipped, and the header
    // must match exactly, blanks included.
    bool seekSection(std::string_view header) {
        while (pos_ < lines_.size()) {
            if (lines_[pos_++] == header) return true;
        }
        return false;
    }

    // The next line that is one of `headers`; "" at the end of the text.
    std::string nextSection(std::initializer_list<std::string_view> headers) {
        while (pos_ < lines_.size()) {
            const std::string& l = lines_[pos_++];
            for (std::string_view h : headers) {
                if (l == h) return l;
            }
        }
        return {};
    }

    bool text(std::string& out) {
        if (pos_ >= lines_.size()) return false;
        out = lines_[pos_++];
        return true;
    }

    bool int16(std::int16_t& out) {
        std::string l;
        if (!text(l)) return false;
        const auto v = parseInteger(trim(l));
        // The range is checked before the cast, since 40000 would otherwise turn into -25536.
        if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max()) {
            return false;
        }
        out = static_cast<std::int16_t>(*v);
        return true;
    }

    bool real(float& out) {
        std::string l;
        if (!text(l)) return false;
        const auto v = parseReal(trim(l));
        // Compared as double before narrowing: 1e39 lies beyond the float range of about 3.4e38
        // and has no defined conversion.
        if (!v || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
        out = static_cast<float>(*v);
        return true;
    }

    // Reads three lines for each port the vector already holds, so the arrays must be allocated
    // from the counts first.
    bool ports(std::vector<TPortRec>& ports) {
        for (TPortRec& p : ports) {
            if (!int16(p.DX) || !int16(p.DY) || !int16(p.Tag)) return false;
        }
        return true;
    }

private:
    static std::string_view trim(std::string_view s) {
        const auto first = s.find_first_not_of(" \t");
        if (first == std::string_view::npos) return {};
        const auto last = s.find_last_not_of(" \t");
        return s.substr(first, last - first + 1);
    }

    std::vector<std::string> lines_;
    std::size_t pos_ = 0;
};

// A wire has at most as many segments as a 16-bit count holds.
constexpr int kMaxSegments = 32767;

// The lines of one block after its "[OBJECT]" line.
std::optional<MObject> readBlock(LineReader& in) {
    MObject block;
    std::string name;
    std::int16_t inCount = 0, outCount = 0, parCount = 0;
    if (!in.int16(block.Number) || !in.int16(block.RefNumber) || !in.int16(block.X) || !in.int16(block.Y) ||
        !in.text(name) || !in.int16(inCount) || !in.int16(outCount) || !in.int16(parCount) ||
        !in.int16(block.EngineInfo)) {
        return std::nullopt;
    }
    if (inCount < 0 || outCount < 0 || parCount < 0) return std::nullopt;
    block.Name = name;
    block.AllocArrays(inCount, outCount, parCount);
    if (block.InCount() != inCount || block.OutCount() != outCount || block.ParCount() != parCount) {
        return std::nullopt;
    }
    if (!in.ports(block.Inputs) || !in.ports(block.Outputs)) return std::nullopt;
    for (TParamRec& p : block.Params) {
        std::string paramName;
        if (!in.real(p.Value) || !in.text(paramName)) return std::nullopt;
        p.Name = paramName;
    }
    return block;
}

// The lines of one wire after its "[CONNECTION]" line.
std::optional<MLogCon> readWire(LineReader& in) {
    MLogCon wire;
    std::int16_t count = 0;
    if (!in.int16(wire.Number) || !in.int16(wire.FromObject) || !in.int16(wire.FromPort) || !in.int16(wire.ToObject) ||
        !in.int16(wire.ToPort) || !in.int16(count)) {
        return std::nullopt;
    }
    if (count < 0 || count > kMaxSegments) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        MGraCon s;
        if (!in.int16(s.X1) || !in.int16(s.Y1) || !in.int16(s.X2) || !in.int16(s.Y2)) return std::nullopt;
        wire.AddSegment(s);
    }
    return wire;
}

// Where the sections of one inside go: the path's blocks, from one of the
// group's down, must each be a Teilsystem, and the last one's inside not
// read before. Nothing when the path leads nowhere.
Diagram* insideAt(LineReader& in, std::vector<MObject>& blocks) {
    std::int16_t depth = 0;
    if (!in.int16(depth) || depth < 1 || depth > kMaxSubsystemDepth) return nullptr;
    MObject* block = nullptr;
    for (int i = 1; i <= depth; ++i) {
        std::int16_t number = 0;
        if (!in.int16(number)) return nullptr;
        if (i == 1) {
            for (MObject& b : blocks) {
                if (b.Number == number) block = &b;
            }
        } else {
            Diagram* level = block->Inside.Find();
            // Blocks are added to an inside without its index; it is made
            // where a path looks into it.
            if (level) level->Reindex();
            block = level ? level->FindObject(number) : nullptr;
        }
        if (!block || !IsSubsystem(*block)) return nullptr;
        if (i == depth && !block->Inside.Empty()) return nullptr;
    }
    return &block->Inside.Get();
}

void reindexInsides(MObject& block) {
    Diagram* inside = block.Inside.Find();
    if (!inside) return;
    inside->Reindex();
    for (const auto& inner : inside->ObjectList()) reindexInsides(*inner);
}

void appendLine(std::string& text, const std::string& line) {
    text += line;
    text += kLineEnd;
}

}  // namespace

std::string BlockToClipboardText(const MObject& block) {
    std::string text;
    for (const std::string& line : ObjectSectionLines(block)) {
        text += line;
        text += kLineEnd;
    }
    return text;
}

std::optional<MObject> BlockFromClipboardText(std::string_view text) {
    LineReader in(text);
    if (!in.seekSection("[OBJECT]")) return std::nullopt;
    return readBlock(in);
}

std::string GroupToClipboardText(const std::vector<const MObject*>& blocks, const std::vector<const MLogCon*>& wires) {
    std::string text;
    appendLine(text, "[VERSION]");
    appendLine(text, kSimulationFileVersion);
    appendLine(text, "[SETTINGS]");
    for (const MLogCon* w : wires) {
        appendLine(text, "[CONNECTION]");
        appendLine(text, std::to_string(w->Number));
        appendLine(text, std::to_string(w->FromObject));
        appendLine(text, std::to_string(w->FromPort));
        appendLine(text, std::to_string(w->ToObject));
        appendLine(text, std::to_string(w->ToPort));
        appendLine(text, std::to_string(w->Segments.size()));
        for (const MGraCon& g : w->Segments) {
            for (const std::int16_t v : {g.X1, g.Y1, g.X2, g.Y2}) appendLine(text, std::to_string(v));
        }
    }
    for (const MObject* b : blocks) {
        for (const std::string& line : ObjectSectionLines(*b)) appendLine(text, line);
    }
    // The insides after the whole top level, as the file has them.
    for (const MObject* b : blocks) {
        for (const std::string& line : BlockInsideSectionLines(*b)) appendLine(text, line);
    }
    return text;
}

std::optional<ClipboardGroup> GroupFromClipboardText(std::string_view text) {
    LineReader in(text);
    ClipboardGroup group;
    // The inside the sub-sections are read into; none before the first
    // "[SUBSYSTEM]".
    Diagram* inside = nullptr;
    const auto next = [&in] {
        return in.nextSection({"[OBJECT]", "[CONNECTION]", "[SUBSYSTEM]", "[SUBCONNECTION]", "[SUBOBJECT]"});
    };
    for (std::string header = next(); !header.empty(); header = next()) {
        if (header == "[OBJECT]" || header == "[SUBOBJECT]") {
            std::optional<MObject> block = readBlock(in);
            if (!block) return std::nullopt;
            if (header == "[OBJECT]") {
                // A top-level block after an inside would be read into it
                // by the file; the clipboard keeps the file's order.
                if (inside) return std::nullopt;
                group.Blocks.push_back(std::move(*block));
                continue;
            }
            if (!inside) return std::nullopt;
            block->Name = ShortString(UnescapeInsideName(block->Name.str()));
            for (TParamRec& p : block->Params) p.Name = ShortString(UnescapeInsideName(p.Name.str()));
            inside->InsertObject(inside->ObjectList().size(), std::make_unique<MObject>(std::move(*block)));
        } else if (header == "[CONNECTION]" || header == "[SUBCONNECTION]") {
            std::optional<MLogCon> wire = readWire(in);
            if (!wire) return std::nullopt;
            if (header == "[CONNECTION]") {
                if (inside) return std::nullopt;
                group.Wires.push_back(std::move(*wire));
                continue;
            }
            if (!inside) return std::nullopt;
            inside->InsertConnection(inside->ConnectionList().size(), std::make_unique<MLogCon>(std::move(*wire)));
        } else {
            inside = insideAt(in, group.Blocks);
            if (!inside) return std::nullopt;
        }
    }
    if (group.Blocks.empty()) return std::nullopt;
    for (MObject& block : group.Blocks) reindexInsides(block);
    return group;
}

}  // namespace tavo
