/*
 * Each block becomes a run of lines in fixed order: marker, identity, counts, port positions,
 * parameters. The three counts come ahead of the lists they describe, so changing the order
 * changes the file format.
 */
#include "libgen/library_writer.h"

#include "core/platform/number_format.h"
#include "core/platform/text_file.h"

namespace tavo::libgen {

void WriteObjectLibrary(const std::vector<BlockDesc>& blocks, const std::string& file) {
    TextWriter out(file);
    for (const BlockDesc& b : blocks) {
        out.writeLine("[REFOBJECT]");
        out.writeLine(b.group);
        out.writeLine(b.number);
        out.writeLine(b.name);
        out.writeLine(b.bitmapFile);
        out.writeLine(b.inCount);
        out.writeLine(b.outCount);
        out.writeLine(static_cast<long>(b.params.size()));
        out.writeLine(0L);  // EngineInfo: the engine expects 0 for every type
        const auto writePorts = [&out](const std::vector<PortPos>& ports) {
            for (const PortPos& p : ports) {
                out.writeLine(p.dx);
                out.writeLine(p.dy);
                out.writeLine(0L);  // tag, unused
            }
        };
        // Inputs come before outputs, three lines per port: two input positions and one output
        // position add nine lines.
        writePorts(InputPorts(b));
        writePorts(OutputPorts(b));
        for (const ParamDesc& p : b.params) {
            // The program holds defaults as 32-bit floats; write what it holds.
            out.writeLine(formatReal23(static_cast<double>(static_cast<float>(p.value))));
            out.writeLine(p.name);
        }
    }
    // An exception in the loop skips this call, so a partial list is never committed.
    out.commit();
}

}  // namespace tavo::libgen
