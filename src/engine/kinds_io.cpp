// The I/O blocks: requests to the card through the driver in a real-time
// run; in a stepped run inputs read 0 and outputs go nowhere.
#include <cmath>

#include "engine/block_types.h"
#include "engine/driver_link.h"
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// The inputs are one op type, so that the driver sees their requests in the
// order of the plan, as a card that is read channel after channel expects.
enum class Input : int32_t { analog, digital, counter };

// aux: the channel; c0: the Input, c1 and c2 the factor and offset of an analog input.
void runInputs(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const auto channel = static_cast<unsigned>(op.aux);
        double& y = s.v[op.out];
        switch (static_cast<Input>(op.c[0])) {
            case Input::analog:
                y = op.c[1] * s.engine->driverRequest(TAVO_REQ_ANALOG_IN, channel, 0) + op.c[2];
                break;
            case Input::digital:
                y = s.engine->driverRequest(TAVO_REQ_DIGITAL_IN, channel, 0) != 0 ? 1.0 : 0.0;
                break;
            case Input::counter:
                y = s.engine->driverRequest(TAVO_REQ_COUNTER_IN, channel, 0);
                break;
        }
    }
}
const OpType kInputOp{runInputs, nullptr, true, false, false, false, 1};

void emitInput(PlanBuilder& b, Input input, double factor, double offset) {
    b.out(kInputOp, {0, 0, 0}, static_cast<int32_t>(b.p[0]), {static_cast<double>(input), factor, offset, 0});
}

// Every I/O block names its channel in its first parameter.
const char* refuseChannel(int param, double v) {
    if (param == 0 && (v < 0 || v > 255 || v != std::floor(v))) return "muss eine ganze Zahl von 0 bis 255 sein";
    return nullptr;
}

const BlockType kRows[] = {
    {.code = C::Analogeingang,
     .name = "Analogeingang",
     .group = 4,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Kanal", "Faktor", "Offset"),
     .defaults = defs(0.0, 1.0, 0.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseChannel,
     .emit = [](PlanBuilder& b) { emitInput(b, Input::analog, b.p[1], b.p[2]); }},
    {.code = C::Analogausgang,
     .name = "Analogausgang",
     .group = 4,
     .inCount = 1,
     .outCount = 0,
     .parCount = 2,
     .parNames = names("Kanal", "Faktor"),
     .defaults = defs(0.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseChannel,
     .emit = [](PlanBuilder& b) { b.after(PostKind::analogOut, b.u, static_cast<int32_t>(b.p[0]), b.p[1]); }},
    {.code = C::Digitaleingang,
     .name = "Digitaleingang",
     .group = 4,
     .inCount = 0,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Kanal"),
     .defaults = defs(0.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseChannel,
     .emit = [](PlanBuilder& b) { emitInput(b, Input::digital, 0, 0); }},
    {.code = C::Digitalausgang,
     .name = "Digitalausgang",
     .group = 4,
     .inCount = 1,
     .outCount = 0,
     .parCount = 2,
     .parNames = names("Kanal", "Schwelle"),
     .defaults = defs(0.0, 0.5),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseChannel,
     .emit = [](PlanBuilder& b) { b.after(PostKind::digitalOut, b.u, static_cast<int32_t>(b.p[0]), b.p[1]); }},
    {.code = C::Zaehlereingang,
     .name = "Zählereingang",
     .group = 4,
     .inCount = 0,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Kanal"),
     .defaults = defs(0.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseChannel,
     .emit = [](PlanBuilder& b) { emitInput(b, Input::counter, 0, 0); }},
};

}  // namespace

std::span<const BlockType> ioKinds() { return kRows; }

}  // namespace tavo
