#include "core/model/model_reading.h"

#include <cmath>

#include "core/platform/io_error.h"
#include "core/platform/text_file.h"

namespace tavo {

namespace {

// The old arrays lived in one 64 KiB segment each: a port record is three
// 16-bit words, a parameter a 32-bit float and a 256-byte short string.
constexpr int kSegmentBytes = 65535;
constexpr int kPortBytes = 6;
constexpr int kParamBytes = 4 + 256;

}  // namespace

const char* CountsFault(int inCount, int outCount, int parCount) {
    if (inCount < 0 || outCount < 0 || parCount < 0) return "negative Anzahl";
    if (inCount * kPortBytes > kSegmentBytes || outCount * kPortBytes > kSegmentBytes ||
        parCount * kParamBytes > kSegmentBytes) {
        return "Anzahl zu groß";
    }
    return nullptr;
}

void ReadPorts(TextReader& in, std::vector<TPortRec>& ports) {
    for (TPortRec& port : ports) {
        port.DX = in.readInt16();
        port.DY = in.readInt16();
        port.Tag = in.readInt16();
    }
}

float ReadFloat(TextReader& in) {
    // Conversion rounds to the nearest float, so a saved FLT_MAX (written
    // with 15 digits, a hair above it) reads back; only what rounds to
    // infinity is refused.
    const float value = static_cast<float>(in.readReal());
    if (std::isinf(value)) throw IoError(IoErrorCode::InvalidNumber);
    return value;
}

}  // namespace tavo
