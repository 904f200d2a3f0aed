// The default block library as the generator writes it: the engine's one
// description of each kind (group, number, name, ports, parameters) joined
// with what only the library has (picture file, size and symbol). DEFAULT.OBD
// and the pictures are both generated from it, and the port positions are
// computed from it, so the file and the pictures cannot drift.
#pragma once

#include <string>
#include <vector>

namespace tavo::libgen {

// What a picture shows; each value has one drawing routine.
enum class Symbol {
    Constant,
    Step,
    Ramp,
    Sine,
    SquareWave,
    TriangleWave,
    Noise,
    Pulse,
    Clock,
    Knob,
    Plot,
    Scope,
    Dial,
    Terminator,
    Sum,
    Difference,
    Product,
    Division,
    Gain,
    Abs,
    Sign,
    Squared,
    Root,
    Min,
    Max,
    Branch,
    Integrator,
    Derivative,
    PT1,
    PT2,
    PI,
    PID,
    DeadTime,
    Limiter,
    Hysteresis,
    DeadZone,
    SampleHold,
    Switch,
    PDT1,
    TransferFunction,
    UnitDelay,
    AnalogIn,
    AnalogOut,
    DigitalIn,
    DigitalOut,
    CounterIn,
    InPort,
    OutPort,
    Subsystem,
};

struct ParamDesc {
    std::string name;  // UTF-8
    double value;      // stored by the program as a 32-bit float
};

struct BlockDesc {
    int group;
    int number;
    std::string name;        // UTF-8; CP1252 in the file
    std::string bitmapFile;  // relative to the library folder
    int inCount;
    int outCount;
    int width;   // picture size in pixels; 8k + 1, so the right edge is on the grid
    int height;  // 16k + 1, so a single port in the middle is on the grid
    std::vector<ParamDesc> params;
    Symbol symbol;
};

// A port's connection point relative to the picture's top-left corner.
struct PortPos {
    int dx;
    int dy;
};

// Every type, in palette order (by group, then as the palette lists them).
std::vector<BlockDesc> BlockCatalog();

// Inputs lie on the left edge (dx 0), outputs on the right edge
// (dx width - 1), spread evenly about the middle in steps of 16 pixels (8
// when the picture is too low for 16), so that ports of a block placed on the
// 8-pixel grid lie on the grid too.
std::vector<PortPos> InputPorts(const BlockDesc& block);
std::vector<PortPos> OutputPorts(const BlockDesc& block);

// The vertical positions of `count` ports on a picture `height` pixels high.
std::vector<int> PortRows(int count, int height);

}  // namespace tavo::libgen
