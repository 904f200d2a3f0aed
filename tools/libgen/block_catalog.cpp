#include "libgen/block_catalog.h"

#include "kalkul/block_codes.h"

namespace tavo::libgen {

using C = BlockCode;

namespace {

// Picture sizes. A block with one port per side is 49 x 33; taller pictures
// make room for three ports 16 pixels apart, wider ones for instruments.
constexpr int kW = 49;
constexpr int kH = 33;
constexpr int kTallH = 49;
constexpr int kBranchW = 33;
constexpr int kInstrumentW = 57;

std::vector<BlockDesc> makeCatalog() {
    using S = Symbol;
    return {
        // Quellen
        {0, code(C::Konstante), "Konstante", "KONST.BMP", 0, 1, kW, kH, {{"Wert", 1.0}}, S::Constant},
        {0,
         code(C::Sprung),
         "Sprung",
         "SPRUNG.BMP",
         0,
         1,
         kW,
         kH,
         {{"Sprungzeit [s]", 1.0}, {"Anfangswert", 0.0}, {"Endwert", 1.0}},
         S::Step},
        {0,
         code(C::Rampe),
         "Rampe",
         "RAMPE.BMP",
         0,
         1,
         kW,
         kH,
         {{"Startzeit [s]", 0.0}, {"Steigung [1/s]", 1.0}, {"Anfangswert", 0.0}},
         S::Ramp},
        {0,
         code(C::Sinus),
         "Sinus",
         "SINUS.BMP",
         0,
         1,
         kW,
         kH,
         {{"Amplitude", 1.0}, {"Frequenz [Hz]", 1.0}, {"Phase [Grad]", 0.0}, {"Offset", 0.0}},
         S::Sine},
        {0,
         code(C::Rechteck),
         "Rechteck",
         "RECHTECK.BMP",
         0,
         1,
         kW,
         kH,
         {{"Amplitude", 1.0}, {"Frequenz [Hz]", 1.0}, {"Tastgrad", 0.5}, {"Offset", 0.0}},
         S::SquareWave},
        {0,
         code(C::Dreieck),
         "Dreieck",
         "DREIECK.BMP",
         0,
         1,
         kW,
         kH,
         {{"Amplitude", 1.0}, {"Frequenz [Hz]", 1.0}, {"Offset", 0.0}},
         S::TriangleWave},
        {0,
         code(C::Rauschen),
         "Rauschen",
         "RAUSCHEN.BMP",
         0,
         1,
         kW,
         kH,
         {{"Mittelwert", 0.0}, {"Streuung", 1.0}, {"Startwert", 1.0}},
         S::Noise},
        {0,
         code(C::Impuls),
         "Impuls",
         "IMPULS.BMP",
         0,
         1,
         kW,
         kH,
         {{"Startzeit [s]", 1.0}, {"Dauer [s]", 0.1}, {"Höhe", 1.0}},
         S::Pulse},
        {0, code(C::Zeit), "Zeit", "ZEIT.BMP", 0, 1, kW, kH, {}, S::Clock},
        {0,
         code(C::Potentiometer),
         "Potentiometer",
         "POTI.BMP",
         0,
         1,
         kW,
         kTallH,
         {{"Startwert", 0.5}, {"Minimum", 0.0}, {"Maximum", 1.0}},
         S::Knob},

        // Senken
        {1, code(C::Plotter), "Plotter", "PLOTTER.BMP", 1, 0, kInstrumentW, kTallH, {}, S::Plot},
        {1, code(C::Oszilloskop), "Oszilloskop", "OSZI.BMP", 1, 0, kInstrumentW, kTallH, {}, S::Scope},
        {1,
         code(C::Voltmeter),
         "Voltmeter",
         "VOLTMETR.BMP",
         1,
         0,
         kInstrumentW,
         kTallH,
         {{"Untere Grenze", 0.0}, {"Obere Grenze", 10.0}},
         S::Dial},
        {1, code(C::Abschluss), "Abschluss", "ABSCHL.BMP", 1, 0, kW, kH, {}, S::Terminator},

        // Arithmetik
        {2, code(C::Summe), "Summe", "SUMME.BMP", 2, 1, kW, kH, {{"Faktor 1", 1.0}, {"Faktor 2", 1.0}}, S::Sum},
        {2,
         code(C::Summe3),
         "Summe 3",
         "SUMME3.BMP",
         3,
         1,
         kW,
         kTallH,
         {{"Faktor 1", 1.0}, {"Faktor 2", 1.0}, {"Faktor 3", 1.0}},
         S::Sum},
        {2, code(C::Differenz), "Differenz", "DIFF.BMP", 2, 1, kW, kH, {}, S::Difference},
        {2, code(C::Produkt), "Produkt", "PRODUKT.BMP", 2, 1, kW, kH, {}, S::Product},
        {2, code(C::Division), "Division", "DIVISION.BMP", 2, 1, kW, kH, {}, S::Division},
        {2, code(C::Verstaerkung), "Verstärkung", "VERST.BMP", 1, 1, kW, kH, {{"K", 1.0}}, S::Gain},
        {2, code(C::Betrag), "Betrag", "BETRAG.BMP", 1, 1, kW, kH, {}, S::Abs},
        {2, code(C::Signum), "Signum", "SIGNUM.BMP", 1, 1, kW, kH, {}, S::Sign},
        {2, code(C::Quadrat), "Quadrat", "QUADRAT.BMP", 1, 1, kW, kH, {}, S::Squared},
        {2, code(C::Wurzel), "Wurzel", "WURZEL.BMP", 1, 1, kW, kH, {}, S::Root},
        {2, code(C::Minimum), "Minimum", "MINIMUM.BMP", 2, 1, kW, kH, {}, S::Min},
        {2, code(C::Maximum), "Maximum", "MAXIMUM.BMP", 2, 1, kW, kH, {}, S::Max},
        {2, code(C::Verzweigung), "Verzweigung", "VERZW.BMP", 1, 2, kBranchW, kH, {}, S::Branch},
        {2, code(C::Verzweigung3), "Verzweigung 3", "VERZW3.BMP", 1, 3, kBranchW, kTallH, {}, S::Branch},

        // Standard
        {3,
         code(C::Integrator),
         "Integrator",
         "INTEGR.BMP",
         1,
         1,
         kW,
         kH,
         {{"Ki [1/s]", 1.0}, {"Anfangswert", 0.0}},
         S::Integrator},
        {3,
         code(C::Differenzierer),
         "Differenzierer",
         "DIFFER.BMP",
         1,
         1,
         kW,
         kH,
         {{"Kd [s]", 1.0}, {"T1 [s]", 0.01}},
         S::Derivative},
        {3, code(C::Pt1), "PT1", "PT1.BMP", 1, 1, kW, kH, {{"K", 1.0}, {"T [s]", 1.0}}, S::PT1},
        {3, code(C::Pt2), "PT2", "PT2.BMP", 1, 1, kW, kH, {{"K", 1.0}, {"T [s]", 1.0}, {"D", 1.0}}, S::PT2},
        {3, code(C::PiRegler), "PI-Regler", "PI.BMP", 1, 1, kW, kH, {{"Kp", 1.0}, {"Ti [s]", 1.0}}, S::PI},
        {3,
         code(C::PidRegler),
         "PID-Regler",
         "PID.BMP",
         1,
         1,
         kW,
         kH,
         {{"Kp", 1.0}, {"Ti [s]", 1.0}, {"Td [s]", 0.0}, {"T1 [s]", 0.01}},
         S::PID},
        {3, code(C::Totzeit), "Totzeit", "TOTZEIT.BMP", 1, 1, kW, kH, {{"Tt [s]", 1.0}}, S::DeadTime},
        {3,
         code(C::Begrenzer),
         "Begrenzer",
         "BEGRENZ.BMP",
         1,
         1,
         kW,
         kH,
         {{"Untere Grenze", -1.0}, {"Obere Grenze", 1.0}},
         S::Limiter},
        {3,
         code(C::Zweipunktglied),
         "Zweipunktglied",
         "ZWEIPKT.BMP",
         1,
         1,
         kW,
         kH,
         {{"Einschaltschwelle", 0.5}, {"Ausschaltschwelle", -0.5}, {"Ausgang ein", 1.0}, {"Ausgang aus", 0.0}},
         S::Hysteresis},
        {3, code(C::Totzone), "Totzone", "TOTZONE.BMP", 1, 1, kW, kH, {{"Breite", 1.0}}, S::DeadZone},
        {3,
         code(C::AbtastHalteglied),
         "Abtast-Halteglied",
         "ABTAST.BMP",
         1,
         1,
         kW,
         kH,
         {{"Abtastzeit [s]", 0.1}},
         S::SampleHold},
        {3, code(C::Schalter), "Schalter", "SCHALTER.BMP", 3, 1, kW, kTallH, {{"Schwelle", 0.5}}, S::Switch},
        {3, code(C::Pdt1), "PDT1", "PDT1.BMP", 1, 1, kW, kH, {{"K", 1.0}, {"TD [s]", 1.0}, {"T1 [s]", 0.1}}, S::PDT1},
        {3,
         code(C::Uebertragungsfunktion),
         "Übertragungsfunktion",
         "UEBERTR.BMP",
         1,
         1,
         kW,
         kH,
         {{"b0", 1.0}, {"b1", 0.0}, {"b2", 0.0}, {"a0", 1.0}, {"a1", 1.0}, {"a2", 0.0}},
         S::TransferFunction},
        {3,
         code(C::Einheitsverzoegerung),
         "Einheitsverzögerung",
         "EINHVERZ.BMP",
         1,
         1,
         kW,
         kH,
         {{"Anfangswert", 0.0}},
         S::UnitDelay},

        // I/O
        {4,
         code(C::Analogeingang),
         "Analogeingang",
         "AE.BMP",
         0,
         1,
         kW,
         kH,
         {{"Kanal", 0.0}, {"Faktor", 1.0}, {"Offset", 0.0}},
         S::AnalogIn},
        {4,
         code(C::Analogausgang),
         "Analogausgang",
         "AA.BMP",
         1,
         0,
         kW,
         kH,
         {{"Kanal", 0.0}, {"Faktor", 1.0}},
         S::AnalogOut},
        {4, code(C::Digitaleingang), "Digitaleingang", "DE.BMP", 0, 1, kW, kH, {{"Kanal", 0.0}}, S::DigitalIn},
        {4,
         code(C::Digitalausgang),
         "Digitalausgang",
         "DA.BMP",
         1,
         0,
         kW,
         kH,
         {{"Kanal", 0.0}, {"Schwelle", 0.5}},
         S::DigitalOut},
        {4, code(C::Zaehlereingang), "Zählereingang", "ZE.BMP", 0, 1, kW, kH, {{"Kanal", 0.0}}, S::CounterIn},
    };
}

}  // namespace

std::vector<BlockDesc> BlockCatalog() { return makeCatalog(); }

std::vector<int> PortRows(int count, int height) {
    std::vector<int> rows;
    if (count <= 0) return rows;
    const int middle = (height - 1) / 2;
    // 16 pixels apart when that leaves 8 pixels above the first and below
    // the last port, else 8 apart.
    const int spacing = (count - 1) * 16 <= height - 1 - 16 ? 16 : 8;
    for (int i = 0; i < count; ++i) {
        rows.push_back(middle + (2 * i - (count - 1)) * spacing / 2);
    }
    return rows;
}

std::vector<PortPos> InputPorts(const BlockDesc& block) {
    std::vector<PortPos> ports;
    for (int row : PortRows(block.inCount, block.height)) ports.push_back({0, row});
    return ports;
}

std::vector<PortPos> OutputPorts(const BlockDesc& block) {
    std::vector<PortPos> ports;
    for (int row : PortRows(block.outCount, block.height)) ports.push_back({block.width - 1, row});
    return ports;
}

}  // namespace tavo::libgen
