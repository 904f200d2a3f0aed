// The library's own part of each block type (picture file, size, symbol) in
// palette order; everything else comes from the engine's description of the kind.
#include "libgen/block_catalog.h"

#include <stdexcept>

#include "engine/block_types.h"

namespace tavo::libgen {

using C = BlockCode;

namespace {

// Picture sizes. A block with one port per side is 49 x 33; taller pictures
// make room for three ports 16 pixels apart, wider ones for instruments.
constexpr int kW = 49;
// The middle row of a 33-pixel picture is 16, so a single port sits at row 16 and two ports at
// rows 8 and 24, which are multiples of 8.
constexpr int kH = 33;
// With 49 rows the middle is row 24, and three ports fit at rows 8, 24 and 40. On a 33-pixel
// picture PortRows would have to close them up to 8 pixels.
constexpr int kTallH = 49;
// Outputs sit in column width - 1, here 32, so a width has to be a multiple of 8 plus 1 to keep
// them on the grid.
constexpr int kBranchW = 33;
constexpr int kInstrumentW = 57;
// As wide as the worksheet draws a Teilsystem block.
constexpr int kSubsystemW = 65;

// The table below fills this by position, so the order of the fields matters. The code is the key
// by which describe() finds the engine's half of the block.
struct Picture {
    BlockCode code;
    const char* bitmapFile;  // relative to the library folder
    int width;
    int height;
    Symbol symbol;
};

// Every type in palette order: by group, then as the palette lists them.
std::vector<Picture> pictures() {
    using S = Symbol;
    // Nothing sorts these rows later: their order here is the order of the catalogue. The group
    // comes from the engine, so moving a row changes its place in the list but not its group, and
    // a kind without a row is absent from the catalogue.
    return {
        // Quellen
        {C::Konstante, "KONST.BMP", kW, kH, S::Constant},
        {C::Sprung, "SPRUNG.BMP", kW, kH, S::Step},
        {C::Rampe, "RAMPE.BMP", kW, kH, S::Ramp},
        {C::Sinus, "SINUS.BMP", kW, kH, S::Sine},
        {C::Rechteck, "RECHTECK.BMP", kW, kH, S::SquareWave},
        {C::Dreieck, "DREIECK.BMP", kW, kH, S::TriangleWave},
        {C::Rauschen, "RAUSCHEN.BMP", kW, kH, S::Noise},
        {C::Impuls, "IMPULS.BMP", kW, kH, S::Pulse},
        {C::Zeit, "ZEIT.BMP", kW, kH, S::Clock},
        {C::Potentiometer, "POTI.BMP", kW, kTallH, S::Knob},
        // Senken
        {C::Plotter, "PLOTTER.BMP", kInstrumentW, kTallH, S::Plot},
        {C::Oszilloskop, "OSZI.BMP", kInstrumentW, kTallH, S::Scope},
        {C::Voltmeter, "VOLTMETR.BMP", kInstrumentW, kTallH, S::Dial},
        {C::Abschluss, "ABSCHL.BMP", kW, kH, S::Terminator},
        // Arithmetik
        {C::Summe, "SUMME.BMP", kW, kH, S::Sum},
        {C::Summe3, "SUMME3.BMP", kW, kTallH, S::Sum},
        {C::Differenz, "DIFF.BMP", kW, kH, S::Difference},
        {C::Produkt, "PRODUKT.BMP", kW, kH, S::Product},
        {C::Division, "DIVISION.BMP", kW, kH, S::Division},
        {C::Verstaerkung, "VERST.BMP", kW, kH, S::Gain},
        {C::Betrag, "BETRAG.BMP", kW, kH, S::Abs},
        {C::Signum, "SIGNUM.BMP", kW, kH, S::Sign},
        {C::Quadrat, "QUADRAT.BMP", kW, kH, S::Squared},
        {C::Wurzel, "WURZEL.BMP", kW, kH, S::Root},
        {C::Minimum, "MINIMUM.BMP", kW, kH, S::Min},
        {C::Maximum, "MAXIMUM.BMP", kW, kH, S::Max},
        {C::Verzweigung, "VERZW.BMP", kBranchW, kH, S::Branch},
        {C::Verzweigung3, "VERZW3.BMP", kBranchW, kTallH, S::Branch},
        // Standard
        {C::Integrator, "INTEGR.BMP", kW, kH, S::Integrator},
        {C::Differenzierer, "DIFFER.BMP", kW, kH, S::Derivative},
        {C::Pt1, "PT1.BMP", kW, kH, S::PT1},
        {C::Pt2, "PT2.BMP", kW, kH, S::PT2},
        {C::PiRegler, "PI.BMP", kW, kH, S::PI},
        {C::PidRegler, "PID.BMP", kW, kH, S::PID},
        {C::Totzeit, "TOTZEIT.BMP", kW, kH, S::DeadTime},
        {C::Begrenzer, "BEGRENZ.BMP", kW, kH, S::Limiter},
        {C::Zweipunktglied, "ZWEIPKT.BMP", kW, kH, S::Hysteresis},
        {C::Totzone, "TOTZONE.BMP", kW, kH, S::DeadZone},
        {C::AbtastHalteglied, "ABTAST.BMP", kW, kH, S::SampleHold},
        {C::Schalter, "SCHALTER.BMP", kW, kTallH, S::Switch},
        {C::Pdt1, "PDT1.BMP", kW, kH, S::PDT1},
        {C::Uebertragungsfunktion, "UEBERTR.BMP", kW, kH, S::TransferFunction},
        {C::Einheitsverzoegerung, "EINHVERZ.BMP", kW, kH, S::UnitDelay},
        // I/O
        {C::Analogeingang, "AE.BMP", kW, kH, S::AnalogIn},
        {C::Analogausgang, "AA.BMP", kW, kH, S::AnalogOut},
        {C::Digitaleingang, "DE.BMP", kW, kH, S::DigitalIn},
        {C::Digitalausgang, "DA.BMP", kW, kH, S::DigitalOut},
        {C::Zaehlereingang, "ZE.BMP", kW, kH, S::CounterIn},
        // Teilsysteme
        {C::Eingang, "EINGANG.BMP", kW, kH, S::InPort},
        {C::Ausgang, "AUSGANG.BMP", kW, kH, S::OutPort},
        {C::Teilsystem, "TEILSYS.BMP", kSubsystemW, kH, S::Subsystem},
    };
}

// Joins one table row with the engine's entry for the same code. A code the engine cannot describe
// is a programming error, so it throws and BlockCatalog() returns nothing, instead of a list with
// a gap.
BlockDesc describe(const Picture& picture) {
    const BlockType* type = findDescribedBlockType(static_cast<int>(picture.code));
    if (type == nullptr) throw std::logic_error("a picture of a block kind the engine does not know");
    BlockDesc d;
    d.group = type->group;
    d.number = code(type->code);
    d.name = type->name;
    d.bitmapFile = picture.bitmapFile;
    d.inCount = type->inCount;
    d.outCount = type->outCount;
    d.width = picture.width;
    d.height = picture.height;
    // The index p pairs a name with its default, and the engine's order of parameters is kept.
    // drawPort relies on that order when it prints the first parameter as the port number.
    for (int p = 0; p < type->parCount; ++p)
        d.params.push_back({type->parNames[static_cast<std::size_t>(p)], type->defaults[static_cast<std::size_t>(p)]});
    d.symbol = picture.symbol;
    return d;
}

}  // namespace

// Built afresh on each call and returned by value, so a caller may change its copy.
std::vector<BlockDesc> BlockCatalog() {
    std::vector<BlockDesc> catalog;
    for (const Picture& p : pictures()) catalog.push_back(describe(p));
    return catalog;
}

// Gives rows from top to bottom, symmetric about the middle row; a count of zero or less gives an
// empty list. Three ports at height 49 need 32 pixels and 49 - 1 - 16 = 32 are free, so they get
// spacing 16; at height 33 only 16 are free, so they get 8 and land on rows 8, 16 and 24.
std::vector<int> PortRows(int count, int height) {
    std::vector<int> rows;
    if (count <= 0) return rows;
    const int middle = (height - 1) / 2;
    // 16 pixels apart when that leaves 8 pixels above the first and below
    // the last port, else 8 apart.
    const int spacing = (count - 1) * 16 <= height - 1 - 16 ? 16 : 8;
    for (int i = 0; i < count; ++i) {
        // Multiplying before halving keeps the division exact, since the spacing is even. For two
        // ports 16 apart the offsets are -16 / 2 and 16 / 2, so -8 and 8.
        rows.push_back(middle + (2 * i - (count - 1)) * spacing / 2);
    }
    return rows;
}

// The list index is the port number less one, counted from the top.
std::vector<PortPos> InputPorts(const BlockDesc& block) {
    std::vector<PortPos> ports;
    for (int row : PortRows(block.inCount, block.height)) ports.push_back({0, row});
    return ports;
}

// The last pixel column is width - 1, so a picture 49 wide has its outputs at dx 48. Rows depend
// on count and height alone, so a block with as many inputs as outputs has them level with each
// other.
std::vector<PortPos> OutputPorts(const BlockDesc& block) {
    std::vector<PortPos> ports;
    for (int row : PortRows(block.outCount, block.height)) ports.push_back({block.width - 1, row});
    return ports;
}

}  // namespace tavo::libgen
