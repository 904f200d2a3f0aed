// The block types the engine computes: type codes, port and parameter counts,
// parameter names and defaults, and the checks that refuse meaningless values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavo {

// Type codes as the library and the diagrams carry them (RefNumber).
enum class BlockCode : int16_t {
    Konstante = 1,
    Plotter = 2,
    Sprung = 3,
    Rampe = 4,
    Sinus = 5,
    Rechteck = 6,
    Dreieck = 7,
    Rauschen = 8,
    Impuls = 9,
    Zeit = 10,
    Abschluss = 11,
    Summe = 12,
    Differenz = 13,
    Produkt = 14,
    Division = 15,
    Verstaerkung = 16,
    Betrag = 17,
    Signum = 18,
    Quadrat = 19,
    Wurzel = 20,
    Minimum = 21,
    Maximum = 22,
    Verzweigung = 23,
    Verzweigung3 = 24,
    Summe3 = 25,
    Oszilloskop = 29,
    Voltmeter = 30,
    Potentiometer = 31,
    Integrator = 40,
    Differenzierer = 41,
    Pt1 = 42,
    Pt2 = 43,
    PiRegler = 44,
    PidRegler = 45,
    Totzeit = 46,
    Begrenzer = 47,
    Zweipunktglied = 48,
    Totzone = 49,
    AbtastHalteglied = 50,
    Schalter = 51,
    Pdt1 = 52,
    Uebertragungsfunktion = 53,
    Einheitsverzoegerung = 54,
    Analogeingang = 60,
    Analogausgang = 61,
    Digitaleingang = 62,
    Digitalausgang = 63,
    Zaehlereingang = 64
};

inline constexpr int kMaxInputs = 3;
inline constexpr int kMaxOutputs = 3;
inline constexpr int kMaxParams = 6;

struct BlockType {
    BlockCode code;
    const char* name;  // UTF-8, as the library names the type
    int inCount;
    int outCount;
    int parCount;
    std::array<const char*, kMaxParams> parNames;
    std::array<double, kMaxParams> defaults;
    int stateCount;     // continuous states the type integrates
    int discreteCount;  // values held between sweeps, and the branch a switching block is on
};

// The table entry for a type code, or nullptr for a code the engine does not know.
const BlockType* findBlockType(int code);

// Why a single parameter value is refused ("" when it is acceptable).
std::string checkParameter(const BlockType& type, int param, double value);

// Why the combination of all parameters is refused ("" when it is acceptable).
std::string checkCombination(const BlockType& type, const double* params);

}  // namespace tavo
